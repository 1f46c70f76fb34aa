#pragma once
// zeldlgs, the command-line runner: every component of the package from a
// shell script. One subcommand per component; every settable property of
// the component is an option (see PropertyOptions.h); the exit status tells
// the outcome, standard output carries the one line a script wants (or one
// JSON object with --json).
namespace zelcli {

// The exit statuses.
enum TExitStatus : int {
    exOk = 0,         // OK, or the right password or code
    exCancelled = 1,  // cancelled, or the window closed
    exUsage = 2,      // the command line (or a file it names) is wrong
    exExhausted = 3,  // the attempts are used up, or the code was wrong
    exError = 4,      // anything else; the message is on standard error
    exTimeout = 5,    // --timeout closed the window
};

// The whole program: parses the command line, runs the component and
// answers the exit status. Standard output and error are the process's own.
int Main(int argc, char** argv);

}  // namespace zelcli
