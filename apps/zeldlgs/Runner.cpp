/*
 * Runs one dialog component per process and turns what the user did into an exit status, with
 * either a plain line or a JSON object on standard output. Main answers the program-wide options,
 * then Parse sorts the arguments by the subcommand's row in kCommands, and RunCommand makes the
 * component or reads it from a form file. Properties, secrets and database come next, then
 * HookEvents wraps the events, and only then does Execute open the window. Events gathered in TRun
 * while the window lives are judged afterwards through the component's TKind row. Bad input is
 * raised as EUsageError and becomes its own status in Main.
 */
#include "Runner.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string.h>
#include <unistd.h>

#include <QPageSize>

#include "PropertyOptions.h"
#include "vcl/DB.h"
#include "vcl/DBTables.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/Printers.h"
#include "zeldlgs.h"

#ifndef ZEL_VERSION
// Used when the build defines no version of its own; --version prints it as it stands.
#define ZEL_VERSION "0"
#endif

namespace zelcli {

namespace {

using vcl::String;

// ---- what each component's run means ----

struct TEventRecord {
    // The event property's name from the property table, as HookEvents found it.
    String Event;
    // Text made by Describe at the moment of the event. A pointer would not do, since the sender
    // may be a window that is destroyed before the output is written.
    String Sender;
};

// What happened while a component ran.
struct TRun {
    vcl::TComponent* Component = nullptr;
    // Stays false when Execute raises, because the assignment in RunCommand is then never reached.
    bool Executed = false;  // Execute's result
    // In the order fired, repeats included: an event that fires three times has three records here
    // and three entries in the JSON.
    std::vector<TEventRecord> Events;
    // The line a script wants, as the component's watcher found it.
    std::optional<String> Result;
    // Tells only that the event fired at least once; how often and in what order is lost here.
    // Judges use it after the window has gone, so they need nothing but the records.
    bool Fired(std::string_view event) const {
        for (const TEventRecord& e : Events)
            if (vcl::SameText(e.Event, event)) return true;
        return false;
    }
};

// Name is a bare pointer that is not owned, so it has to be a string literal or something that
// lives as long. Status becomes the exit status of the process.
struct TOutcome {
    const char* Name;
    int Status;
};

// One kind of component: how its run is judged, and what its watcher
// notes from the events as they come (the window is gone afterwards).
struct TKind {
    // Resolved by FindKind through the class registry, so a descendant of the class is judged by
    // the same row.
    const char* Class;
    // Called once, after Execute has returned or raised, with all events already recorded.
    std::function<TOutcome(const TRun&)> Judge;
    // May be empty; HookEvents tests it before each call. It runs inside the event, which is the
    // one moment the window's controls can still be read.
    std::function<void(TRun&, vcl::TObject* sender, const String& event)> Watch;
    // The component tells the user of failed checks through the
    // application's error box: those are its messages, not errors of the run.
    bool ErrorsAreMessages = false;
};

// The page setup's answer: paper, orientation and margins, in the
// component's unit (hundredths of a millimetre or thousandths of an inch).
String PageSetupLine(const TZELPageSetupDialog& d) {
    const bool mm = d.Measurements() == pmMillimeters;
    // Raw units in one printed unit: a paper width of 21000 divided by 100 is 210 mm, and 8500
    // divided by 1000 is 8.5 in. Paper and margins both go through it.
    const double per = mm ? 100.0 : 1000.0;
    const char* unit = mm ? "mm" : "in";
    const vcl::TPoint paper = d.PaperDimensions();
    QSizeF size(paper.X / per, paper.Y / per);
    // The match ignores which side is longer, so 297 by 210 mm is still A4. That is why the
    // orientation has to be printed as a word of its own.
    QPageSize::PageSizeId id = QPageSize::id(size, mm ? QPageSize::Millimeter : QPageSize::Inch,
                                             QPageSize::FuzzyOrientationMatch);
    // A paper that matches no known size is printed by its measures: 12345 by 20000 hundredths of
    // a millimetre would read 123.45x200.00mm. Either way the name holds no blank, so the line
    // still splits into three words.
    String name = id == QPageSize::Custom ? vcl::Format("%.2fx%.2f%s", {size.width(), size.height(), String(unit)})
                                          : QPageSize::key(id).toStdString();
    // The orientation comes from the global printer object, not from the dialog component, so it
    // has to be read before anything else changes the printer.
    const bool landscape = vcl::Printer()->Orientation() == vcl::poLandscape;
    const vcl::TRect m = d.Margins();
    return name + (landscape ? " landscape " : " portrait ") +
           vcl::Format("%.2f,%.2f,%.2f,%.2f%s", {m.Left / per, m.Top / per, m.Right / per, m.Bottom / per, String(unit)});
}

// Built on the first call and kept until the program ends, so the pointers FindKind hands out stay
// valid; the event wrappers hold on to one. A new row for a descendant of a listed class must
// stand before its ancestor, because the first match wins.
const std::vector<TKind>& Kinds() {
    static const std::vector<TKind> kinds = {
        {"TZELPasswordDlg",
         [](const TRun& r) -> TOutcome {
             // The right password is looked for first, so a run that also used up its retries
             // still counts as right. With neither event the user must have left the dialog, which
             // gives cancelled.
             if (r.Fired("OnRightPassword")) return {"right", exOk};
             if (r.Fired("AfterRetries")) return {"exhausted", exExhausted};
             return {"cancelled", exCancelled};
         },
         nullptr},
        {"TZELQueryAccess",
         [](const TRun& r) -> TOutcome {
             // A cancelled box counts as an empty answer, judged like any other.
             return r.Fired("OnRightCode") ? TOutcome{"right", exOk} : TOutcome{"wrong", exExhausted};
         },
         nullptr},
        {"TZELFolderBrowser",
         [](const TRun& r) -> TOutcome { return r.Executed ? TOutcome{"ok", exOk} : TOutcome{"cancelled", exCancelled}; },
         nullptr},
        {"TZELShellAbout", [](const TRun&) -> TOutcome { return {"ok", exOk}; }, nullptr},
        {"TZELTipTricks",
         [](const TRun& r) -> TOutcome { return r.Fired("OnOk") ? TOutcome{"ok", exOk} : TOutcome{"closed", exCancelled}; },
         [](TRun& r, vcl::TObject* sender, const String&) {
             // The start-up box's answer stays in the window: read it while it lives.
             if (auto* w = dynamic_cast<TTipDialog*>(sender); w && w->CheckBox1)
                 r.Result = w->CheckBox1->Checked() ? "checked" : "unchecked";
         }},
        {"TZELTextFileView",
         [](const TRun& r) -> TOutcome { return r.Fired("OnExit") ? TOutcome{"ok", exOk} : TOutcome{"closed", exCancelled}; },
         [](TRun& r, vcl::TObject* sender, const String& event) {
             // Every save overwrites the result, so after saving a.txt and then b.txt the line
             // printed is b.txt. Without a save there is no result and nothing is printed.
             if (auto* w = dynamic_cast<TZELTextViewForm*>(sender); w && vcl::SameText(event, "OnSaveFile"))
                 r.Result = w->FileName();
         }},
        {"TZELDBPasswordDlg",
         [](const TRun& r) -> TOutcome {
             if (r.Fired("OnRightPassword")) return {"right", exOk};
             if (r.Fired("AfterRetries")) return {"exhausted", exExhausted};
             return {"cancelled", exCancelled};
         },
         [](TRun& r, vcl::TObject*, const String& event) {
             // Who signed in: the user name typed, while the form lives.
             if (vcl::SameText(event, "OnRightPassword") && ZELTDBPasswordDlg::LoginForm)
                 r.Result = ZELTDBPasswordDlg::LoginForm->USER->Text();
         },
         true},
        {"TZELDBImageView", [](const TRun&) -> TOutcome { return {"ok", exOk}; }, nullptr},
        {"TZELDBMemoView", [](const TRun&) -> TOutcome { return {"ok", exOk}; }, nullptr},
        {"TZELPageSetupDialog",
         [](const TRun& r) -> TOutcome { return r.Executed ? TOutcome{"ok", exOk} : TOutcome{"cancelled", exCancelled}; },
         nullptr},
    };
    return kinds;
}

// Needs ZELRegisterClasses to have run, as a class name that is not registered is passed over.
// Returns nullptr for a component without a row, such as a common dialog; RunCommand then judges
// it by Execute's result alone.
const TKind* FindKind(const vcl::TComponent* c) {
    for (const TKind& k : Kinds())
        if (const vcl::TClassInfo* ci = vcl::FindClass(k.Class); ci && c->InheritsFrom(*ci)) return &k;
    return nullptr;
}

// ---- the subcommands ----

struct TCommand {
    const char* Name;
    const char* Class;      // the component it runs; nullptr for run and askpass
    // An empty string when there are none, not nullptr: the help code reads its first character
    // without a test.
    const char* Operands;   // for the usage line
    const char* Short;      // for the list of subcommands
    const char* Summary;
    const char* Statuses;   // what its exit statuses mean
    // Goes together with SecretFile, so set both or neither. Parse names the file option when it
    // refuses the secret, and ApplySecret builds its messages from it.
    const char* Secret;     // a property never taken from the command line
    const char* SecretFile; // the option that names the file it comes from instead
    // Options of the subcommand's own, each taking a value, with their help.
    std::vector<std::pair<const char*, const char*>> Extra = {};
};

// The order here is the order of the help text and of --list-commands. Code elsewhere tells rows
// apart by address, so a TCommand is passed by reference or pointer and not copied. A row with
// Extra options is handed to SetupDatabase, which insists on --database and --table; options of
// another sort would need a test of their own there.
const TCommand kCommands[] = {
    {"password", "TZELPasswordDlg", "", "asks for a password",
     "Asks for a password in the password dialog. The password to compare with comes from\n"
     "--Scramble=TEXT (its scrambled form), --password-file=PATH or standard input, never\n"
     "from the command line in the clear.",
     "0 right, 1 cancelled or closed, 3 attempts used up", "Password", "password-file"},
    {"access", "TZELQueryAccess", "", "asks for an access code",
     "Asks once for an access code. The code to compare with comes from --code-file=PATH or\n"
     "standard input, never from the command line.",
     "0 right, 3 wrong (a cancelled box counts as an empty answer)", "AccessCode", "code-file"},
    {"folder", "TZELFolderBrowser", "[FOLDER]", "asks for a folder and prints it",
     "Asks for a folder, FOLDER selected first; prints the folder chosen.", "0 chosen, 1 cancelled", nullptr, nullptr},
    {"about", "TZELShellAbout", "", "shows the about box", "Shows the about box.", "0 closed", nullptr, nullptr},
    {"tip", "TZELTipTricks", "[FILE]", "shows a tip of the day",
     "Shows a tip of the day drawn from the lines of FILE (or of standard input); prints\n"
     "\"checked\" or \"unchecked\" for the start-up check box.",
     "0 OK, 1 closed", nullptr, nullptr},
    {"text", "TZELTextFileView", "[FILE]", "shows a text file in the text viewer",
     "Shows FILE in the text viewer; prints the name of the file last saved, if any.",
     "0 File > Exit, 1 closed", nullptr, nullptr},
    {"login", "TZELDBPasswordDlg", "", "asks for a user name and password checked in a table",
     "Asks for a user name and a password and checks them in a table of a database: the\n"
     "user name is looked up through the table's index on --user-field, the password\n"
     "compared with the crypt(5) hash in --password-field. Prints the user name on success.",
     "0 right, 1 cancelled or closed, 3 attempts used up", nullptr, nullptr,
     {{"database", "the database, as DatabaseName takes it (a file, sqlite:PATH, a PostgreSQL URI or keywords;\n"
                   "                               a password in it only from @FILE, ~/.pgpass or PGPASSFILE)"},
      {"table", "the user table"},
      {"user-field", "the user-name field (DataUserName)"},
      {"password-field", "the password field (DataPassword)"}}},
    {"image", "TZELDBImageView", "", "shows a picture field of a record",
     "Shows the picture in --field of the record of --table whose key is --key.", "0 closed", nullptr, nullptr,
     {{"database", "the database, as DatabaseName takes it"},
      {"table", "the table"},
      {"field", "the picture field (DataField)"},
      {"key", "the record's key (without it, the first record)"},
      {"key-field", "the fields of the index the key is looked up in (default: the table's first index)"}}},
    {"memo", "TZELDBMemoView", "", "shows and edits a text field of a record",
     "Shows the text in --field of the record of --table whose key is --key; the record is\n"
     "posted when the window closes (--Readonly to look only).",
     "0 closed", nullptr, nullptr,
     {{"database", "the database, as DatabaseName takes it"},
      {"table", "the table"},
      {"field", "the text field (DataField)"},
      {"key", "the record's key (without it, the first record)"},
      {"key-field", "the fields of the index the key is looked up in (default: the table's first index)"}}},
    {"page-setup", "TZELPageSetupDialog", "", "asks for paper, orientation and margins",
     "Asks for the paper, its orientation and the margins; prints them as one line,\n"
     "PAPER ORIENTATION LEFT,TOP,RIGHT,BOTTOM in the unit of --Measurements (A4 portrait\n"
     "25.00,25.00,25.00,25.00mm).",
     "0 OK, 1 cancelled", nullptr, nullptr},
    {"run", nullptr, "FILE.zfm [COMPONENT]", "runs a component of a form file",
     "Runs COMPONENT of a form file (without COMPONENT, the first one that runs); options\n"
     "set its properties after the file's. The outcome is that of the component's subcommand.",
     "those of the component's subcommand; for common dialogs 0 OK, 1 cancelled", nullptr, nullptr},
    {"askpass", nullptr, "[PROMPT]", "asks for a password and prints it (SSH_ASKPASS)",
     "Asks for a password with PROMPT and prints the text typed, for SSH_ASKPASS and\n"
     "SUDO_ASKPASS. Nothing else is printed, logged or kept.",
     "0 OK, 1 cancelled or closed", nullptr, nullptr},
};

// Letter case counts here, unlike in option names: "Folder" is no subcommand.
const TCommand* FindCommand(std::string_view name) {
    for (const TCommand& c : kCommands)
        if (name == c.Name) return &c;
    return nullptr;
}

// Leads from a component found in a form file back to the subcommand that runs its class, so that
// run can apply the same rule about secrets. The rows of run and askpass have no class and are
// skipped; a component without a subcommand gives nullptr.
const TCommand* CommandFor(const vcl::TComponent* c) {
    for (const TCommand& cmd : kCommands)
        if (cmd.Class)
            if (const vcl::TClassInfo* ci = vcl::FindClass(cmd.Class); ci && c->InheritsFrom(*ci)) return &cmd;
    return nullptr;
}

// ---- the command line ----

struct TArgs {
    const TCommand* Command = nullptr;
    bool Json = false;
    bool Help = false;
    bool ListOptions = false;
    // In seconds; 0 means no time limit. ParseTimeout refuses a 0 typed by the user, so the value
    // stands only for an option not given.
    double Timeout = 0;
    // Empty optional when the option was not given, which sends ApplySecret on to its other
    // sources.
    std::optional<String> SecretFile;
    struct Prop {
        String Path;
        std::optional<String> Value;  // none for a bare --Name
    };
    // In command-line order, and ApplyProps keeps it, so of two values for one property the later
    // is set last.
    std::vector<Prop> Props;
    std::vector<String> Operands;
    // Keyed by the spelling in kCommands, not the one typed: --KEY=5 is stored under "key". A
    // repeated option replaces the earlier value.
    std::map<String, String> Extra;  // the subcommand's own options, by name
    // Returns nullptr when the option was not given. The pointer leads into the map, so it lasts
    // only as long as these arguments.
    const String* ExtraValue(const char* name) const {
        auto it = Extra.find(name);
        return it == Extra.end() ? nullptr : &it->second;
    }
};

bool OwnOption(std::string_view name, std::string_view own) { return vcl::SameText(name, own); }

// The whole text must be a number, so "5s" is refused at the s. Writing !(s > 0) also turns away
// NaN, which s <= 0 would let through. The limit of 1e6 seconds keeps the later conversion to
// milliseconds, at most 1000000000, inside an int.
double ParseTimeout(const String& v) {
    errno = 0;
    char* end = nullptr;
    double s = std::strtod(v.c_str(), &end);
    if (v.empty() || errno || *end || !(s > 0) || !std::isfinite(s) || s > 1e6)
        throw EUsageError("--timeout=" + v + ": expects a number of seconds greater than 0");
    return s;
}

// The subcommand has to be the first argument, because its row decides which options are its own
// and which name is a secret. Nothing is looked up on the component yet: other names are collected
// as properties and checked when they are set.
TArgs Parse(int argc, char** argv) {
    TArgs a;
    if (argc < 2) throw EUsageError("no subcommand; see zeldlgs --help");
    String first = argv[1];
    a.Command = FindCommand(first);
    if (!a.Command) throw EUsageError("unknown subcommand '" + first + "'; see zeldlgs --help");
    bool optionsEnd = false;
    for (int i = 2; i < argc; ++i) {
        String arg = argv[i];
        // The length test sends a lone "--" this way too, along with "-", "-h" and plain words.
        // Once the options have ended, a file called --notes is taken as an operand.
        if (optionsEnd || arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            if (arg == "--") {
                optionsEnd = true;
                continue;
            }
            // A single dash followed by letters is refused rather than taken as an operand, so a
            // mistyped option does not end up as a file name. A lone "-" passes as an operand.
            if (!optionsEnd && arg.size() > 1 && arg[0] == '-' && arg != "-h")
                throw EUsageError("unknown option " + arg + "; options are --NAME=VALUE");
            if (arg == "-h" && !optionsEnd) {
                a.Help = true;
                continue;
            }
            a.Operands.push_back(arg);
            continue;
        }
        std::size_t eq = arg.find('=');
        // For --timeout=5 the sign is at index 9, so 7 characters from index 2 give "timeout" and
        // the rest is "5". Only the first sign splits, so a value may hold more of them, as in
        // --database=host=h.
        String name = arg.substr(2, eq == String::npos ? String::npos : eq - 2);
        // No value and an empty value are different: --Name leaves this unset, while --Name= gives
        // an empty string.
        std::optional<String> value;
        if (eq != String::npos) value = arg.substr(eq + 1);
        // The program's own options take their value after = or as the next argument.
        auto valueOf = [&](const char* own) -> String {
            if (value) return *value;
            if (i + 1 >= argc) throw EUsageError("--" + String(own) + " needs a value");
            // Moves the loop's own index, so the next argument is used up as the value and not
            // parsed again, even if it begins with dashes.
            return argv[++i];
        };
        // The order of these tests matters. The program's and the subcommand's own options come
        // first and hide a property of the same name. The secret is refused before the last
        // branch, which would otherwise pass it on as a property. Only what is left becomes a
        // property, and askpass, which has no component to set, refuses it.
        if (OwnOption(name, "json")) a.Json = true;
        else if (OwnOption(name, "help")) a.Help = true;
        else if (OwnOption(name, "list-options")) a.ListOptions = true;
        else if (OwnOption(name, "timeout")) a.Timeout = ParseTimeout(valueOf("timeout"));
        else if (a.Command->SecretFile && OwnOption(name, a.Command->SecretFile)) a.SecretFile = valueOf(a.Command->SecretFile);
        else if (auto extra = std::find_if(a.Command->Extra.begin(), a.Command->Extra.end(),
                                           [&](const auto& e) { return OwnOption(name, e.first); });
                 extra != a.Command->Extra.end())
            a.Extra[extra->first] = valueOf(extra->first);
        else if (a.Command->Secret && vcl::SameText(name, a.Command->Secret))
            throw EUsageError("--" + name + ": a secret is never taken from the command line, where other users see it "
                              "in the process list; give --" + a.Command->SecretFile + "=PATH or standard input");
        else if (!a.Command->Class && a.Command != FindCommand("run"))
            throw EUsageError("unknown option --" + name + " for " + a.Command->Name);
        else a.Props.push_back({name, value});
    }
    return a;
}

// ---- output ----

void PrintLine(const String& s) {
    // Writes by length, so a zero byte or a percent sign in the text comes out unchanged.
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fputc('\n', stdout);
}

// A named component gives "Table1: TTable", an unnamed one or any other object just its class
// name. An event may be fired with no sender, hence the test for null.
String Describe(const vcl::TObject* o) {
    if (!o) return "(none)";
    if (auto* c = dynamic_cast<const vcl::TComponent*>(o); c && !c->Name().empty()) return c->Name() + ": " + c->ClassName();
    return o->ClassName();
}

void PrintJson(const TArgs& a, const vcl::TComponent* c, const TRun& run, const char* outcome, int status,
               const String& error) {
    using nlohmann::json;
    json j;
    j["command"] = a.Command->Name;
    if (c) {
        j["component"] = c->ClassName();
        // Left out for a component without a name, so a reader must treat this key as optional, as
        // it must the error key below.
        if (!c->Name().empty()) j["name"] = c->Name();
    }
    j["outcome"] = outcome;
    j["status"] = status;
    j["execute"] = run.Executed;
    // After a timeout the result is null even if one was noted, since it is no answer of the
    // user's: for the tips it may be the check box's state from before the window opened.
    j["result"] = run.Result && status != exTimeout ? json(*run.Result) : json(nullptr);
    json events = json::array();
    for (const TEventRecord& e : run.Events) events.push_back({{"event", e.Event}, {"sender", e.Sender}});
    j["events"] = events;
    if (!error.empty()) j["error"] = error;
    // An indent of -1 keeps the object on one line, line breaks in values being escaped. Text that
    // is not valid UTF-8, such as a file name, gets replacement characters; the default handler
    // would raise an exception instead and lose the whole report.
    PrintLine(j.dump(-1, ' ', false, json::error_handler_t::replace));
}

// ---- help ----

void PrintUsage(FILE* f) {
    std::fprintf(f,
                 "usage: zeldlgs SUBCOMMAND [OPTIONS] [OPERANDS]\n"
                 "       zeldlgs --help | --version | SUBCOMMAND --help\n\n"
                 "Runs a dialog component of the zeldlgs package from a shell script.\n\n"
                 "Subcommands:\n");
    for (const TCommand& c : kCommands) {
        // Gives "password" alone but "folder [FOLDER]" with its operand. A head longer than 28
        // characters would push its description out of the column.
        String head = String(c.Name) + (*c.Operands ? String(" ") + c.Operands : String());
        std::fprintf(f, "  %-28s %s\n", head.c_str(), c.Short);
    }
    std::fprintf(f,
                 "\nEvery property of a component is an option: --NAME=VALUE (letter case ignored).\n"
                 "Common options: --json, --timeout=SECONDS, --help.\n"
                 "Exit status: 0 OK or right, 1 cancelled or closed, 2 usage error, 3 attempts used up,\n"
                 "4 other error, 5 timed out. See zeldlgs(1).\n");
}

// Run and askpass pass a null component, and the text then ends after the fixed options. For the
// others RunCommand has just made the component and set nothing on it, so the values shown as
// "now" are its defaults.
void PrintCommandHelp(const TCommand& cmd, const vcl::TComponent* c) {
    std::printf("usage: zeldlgs %s [OPTIONS]%s%s\n\n%s\n\nExit status: %s; 2 usage error, 4 other error, 5 timed out.\n\n",
                cmd.Name, *cmd.Operands ? " " : "", cmd.Operands, cmd.Summary, cmd.Statuses);
    std::printf("Options:\n");
    if (&cmd != FindCommand("askpass")) {
        std::printf("  --%-26s %s\n", "json", "print one JSON object: the result, the outcome and every event");
    }
    std::printf("  --%-26s %s\n", "timeout=SECONDS", "close the window after SECONDS and exit with status 5");
    if (cmd.SecretFile)
        std::printf("  --%-26s %s\n", (String(cmd.SecretFile) + "=PATH").c_str(),
                    "the secret to compare with: the first line of PATH (- for standard input)");
    for (const auto& [name, help] : cmd.Extra) std::printf("  --%-26s %s\n", (String(name) + "=VALUE").c_str(), help);
    if (!c) return;
    std::printf("\nProperties of %s (--NAME=VALUE; @FILE reads a value from a file, @- from standard input):\n",
                c->ClassName().c_str());
    for (const TOptionRow& r : OptionRows(c)) {
        // Parse would refuse this option, so it is not offered; PrintOptionNames leaves it out for
        // the same reason.
        if (cmd.Secret && vcl::SameText(r.Path, cmd.Secret)) continue;
        std::printf("  --%-26s %s; now %s\n", r.Path.c_str(), r.Type.c_str(), r.Current.c_str());
    }
    std::vector<String> events = EventNames(c);
    if (!events.empty()) {
        String list;
        for (const String& e : events) list += (list.empty() ? "" : ", ") + e;
        std::printf("\nEvents (reported in order with --json): %s\n", list.c_str());
    }
}

// One name per line for a completion script. A trailing equals sign marks an option that can take
// a value, which here includes Boolean properties, though they may also be given bare.
void PrintOptionNames(const TCommand& cmd, const vcl::TComponent* c) {
    std::printf("--help\n--timeout=\n");
    if (&cmd != FindCommand("askpass")) std::printf("--json\n");
    if (cmd.SecretFile) std::printf("--%s=\n", cmd.SecretFile);
    for (const auto& e : cmd.Extra) std::printf("--%s=\n", e.first);
    if (!c) return;
    for (const TOptionRow& r : OptionRows(c))
        if (!cmd.Secret || !vcl::SameText(r.Path, cmd.Secret)) std::printf("--%s=\n", r.Path.c_str());
}

// ---- running ----

// The first line of a secret's file (or standard input), without its line break.
String FirstLine(String all) {
    // Text without a line break is taken whole. For "abc\r\nmore" the line is "abc\r", and the
    // next step drops the carriage return, so a file with DOS line ends gives the same secret.
    String line = all.substr(0, all.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The parameter still holds the full text, secret included. A plain memset on a string about
    // to be destroyed could be optimised away; this call is not.
    explicit_bzero(all.data(), all.size());
    return line;
}

void Wipe(String& s) {
    // Has to come before clear(), which sets the length to 0 and would leave nothing to overwrite.
    explicit_bzero(s.data(), s.size());
    s.clear();
}

// Closes the windows once the time is up; a window that opens after (a
// message box, the next dialog) is closed as it comes.
class TTimeout {
public:
    explicit TTimeout(double seconds) {
        // Without a limit neither timer is connected or started, and Expired stays false.
        if (seconds <= 0) return;
        FTimer.setSingleShot(true);
        // The handlers hold this object's address, so it has to stay in place while a window is
        // open. They run from the event loop of the modal window itself, which is how they reach
        // it while Execute is still waiting.
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            FExpired = true;
            CloseAll();
            // Closing the windows may open another, such as a message box, so the sweep goes on
            // every 50 ms until the object is destroyed.
            FSweep.start(50);
        });
        QObject::connect(&FSweep, &QTimer::timeout, [this] {
            CloseAll();
            // A window that will not close still ends the program.
            if (++FSweeps > 60) {
                // Reached on the 61st sweep, about 3 seconds after the time ran out (61 times 50
                // ms). _Exit runs no destructors and leaves stdio buffers unwritten, hence the
                // flush by hand.
                std::fflush(stdout);
                std::_Exit(exTimeout);
            }
        });
        // Rounded to whole milliseconds: 2.5 seconds become 2500.
        FTimer.start(static_cast<int>(std::lround(seconds * 1000)));
    }
    bool Expired() const { return FExpired; }

private:
    // Asks each window to close as a user would, so its close handlers run and may refuse; the
    // sweep deals with that.
    static void CloseAll() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
    }
    QTimer FTimer;
    QTimer FSweep;
    // Read after the window has closed, to tell a timeout from a user who closed it: both look
    // alike to the component.
    bool FExpired = false;
    int FSweeps = 0;
};

// Errors raised inside the window's handlers: reported on standard error
// and in the window, as the application would; the run then ends with 4.
struct TErrors {
    // Only the first message is kept, later ones just go to standard error. Not being empty is
    // what makes RunCommand report an error, so it must never be set for a mere message to the
    // user.
    String First;
    // The handler keeps this object's address, so it must outlive the windows. With messagesOnly
    // the box is shown but nothing is recorded, and a failed check leaves the judge's outcome
    // alone.
    void Install(bool messagesOnly) {
        vcl::Application->OnException = [this, messagesOnly](vcl::TObject*, const vcl::Exception& e) {
            if (messagesOnly) {
                vcl::Application->ShowException(e);
                return;
            }
            String msg = e.Message();
            std::fprintf(stderr, "zeldlgs: %s\n", msg.c_str());
            // An exception without a message is recorded by its class name, since an empty text
            // would count as no error.
            if (First.empty()) First = msg.empty() ? String(e.ClassName()) : msg;
            vcl::Application->ShowException(e);
        };
    }
};

void StartApplication(char* argv0) {
    // Qt sees only the program name: the options are ours.
    char* qtArgv[] = {argv0, nullptr};
    vcl::Application->Initialize(1, qtArgv);
    vcl::Application->SetTitle("zeldlgs");
}

// Wraps every notify event of c: the event is recorded, the component's
// watcher sees it, then the handler bound before (a form file's) runs.
void HookEvents(vcl::TComponent* c, TRun& run, const TKind* kind) {
    // Call it after a form file has been read and before Execute. Handlers bound later would
    // replace the wrappers, and their events would go unrecorded.
    for (const vcl::TPropInfo& p : c->ClassType().Props) {
        if (p.Kind() != vcl::tkMethod || !p.GetMethod || !p.SetMethod) continue;
        std::any current = p.GetMethod(c);
        // The pointer form of the cast gives null for any other event type, and such an event is
        // left as it is, since a wrapper must have the same signature.
        const auto* ev = std::any_cast<vcl::TNotifyEvent>(&current);
        if (!ev) continue;
        // A copy of the old handler, taken before the property is overwritten below, so that the
        // wrapper calls that one and not itself.
        vcl::TNotifyEvent inner = *ev;
        String name = p.Name;
        vcl::TNotifyEvent recorded(
            [&run, kind, inner, name](vcl::TObject* sender) {
                // Recorded before anything else runs, so the event is on the list even when the
                // watcher or the handler raises. The reference to run means it must live until the
                // component has fired its last event.
                run.Events.push_back({name, Describe(sender)});
                if (kind && kind->Watch) kind->Watch(run, sender, name);
                if (inner) inner(sender);
            },
            inner.HandlerName());
        // The wrapper takes over the old handler's name, so the property still shows the name the
        // form file gave.
        p.SetMethod(c, std::any(recorded), inner.HandlerName());
    }
}

// The operands and secrets of a subcommand, before the property options.
void ApplyOperands(const TArgs& a, vcl::TComponent* c, TInputs& in) {
    // The name also tells the class: RunCommand made the component from the same row, which is
    // what the static casts below rely on.
    const String name = a.Command->Name;
    auto tooMany = [&](std::size_t max) {
        // Names the first operand too many: with a maximum of 1 and the operands a, b and c, that
        // is b.
        if (a.Operands.size() > max)
            throw EUsageError(name + ": unexpected operand '" + a.Operands[max] + "'; see zeldlgs " + name + " --help");
    };
    if (name == "folder") {
        tooMany(1);
        if (!a.Operands.empty()) {
            if (!vcl::DirectoryExists(a.Operands[0])) throw EUsageError("folder: no folder " + a.Operands[0]);
            static_cast<TZELFolderBrowser*>(c)->SetBrowseReturnPath(a.Operands[0]);
        }
    } else if (name == "tip") {
        tooMany(1);
        auto* tips = static_cast<TZELTipTricks*>(c);
        if (!a.Operands.empty()) tips->Tips()->SetText(in.File(a.Operands[0]));
    } else if (name == "text") {
        tooMany(1);
        auto* view = static_cast<TZELTextFileView*>(c);
        if (!a.Operands.empty()) {
            const String& file = a.Operands[0];
            if (!vcl::FileExists(file)) throw EUsageError("text: no file " + file);
            // FileExists says nothing about the right to read, so that is checked on its own, and
            // the script gets a usage error with the system's reason before any window opens.
            if (::access(file.c_str(), R_OK) != 0) throw EUsageError("text: cannot read " + file + ": " + std::strerror(errno));
            view->SetOpenFilename(file);
            view->SetOpenFileOnExecute(true);
        }
    } else if (name != "run") {
        // The other subcommands take no operands. One that gains an operand needs a branch above,
        // or it is refused here.
        tooMany(0);
    }
}

// The secret to compare with, for the subcommands that have one: from the
// file named, from standard input, or already set by --Scramble.
void ApplySecret(const TArgs& a, vcl::TComponent* c, TInputs& in) {
    const TCommand& cmd = *a.Command;
    if (!cmd.Secret) return;
    const vcl::TPropInfo* p = vcl::GetPropInfo(c, cmd.Secret);
    // ApplyProps has already set the property; this only notes that it was given, whatever its
    // letter case.
    bool scrambleGiven = false;
    for (const TArgs::Prop& o : a.Props)
        if (vcl::SameText(o.Path, "Scramble")) scrambleGiven = true;
    String secret;
    const String option = "--" + String(cmd.SecretFile);
    if (a.SecretFile) {
        // Two sources are refused rather than ranked, so no one compares with a password other
        // than the one meant.
        if (scrambleGiven) throw EUsageError(option + " and --Scramble both give the password; give one");
        // The text passed to Stdin names this reader, for the error raised when another option has
        // already taken standard input.
        secret = FirstLine(*a.SecretFile == "-" ? in.Stdin(option + "=-") : in.File(*a.SecretFile));
    } else if (scrambleGiven) {
        return;
    } else if (!isatty(0)) {
        // Read without being asked for, but only when standard input is not a terminal; on a
        // terminal the program would sit waiting for typing with no window open.
        secret = FirstLine(in.Stdin(String(cmd.Name) + "'s " + cmd.Secret));
    } else {
        throw EUsageError(String(cmd.Name) + ": no " + cmd.Secret + " to compare with: give " + option +
                          "=PATH or pipe it on standard input");
    }
    // An empty file, a blank first line and a closed pipe all end here. For access this matters
    // all the more, as a cancelled box counts as an empty answer.
    if (secret.empty()) {
        throw EUsageError(String(cmd.Name) + ": the " + cmd.Secret + " to compare with is empty");
    }
    // Set straight through the property table and not by SetProperty, which would take a secret
    // beginning with @ as the name of a file to read.
    p->SetStr(c, secret);
    Wipe(secret);
}

// A password inside a database's name on the command line would be seen by
// every user in the process list: a PostgreSQL URI's user:password@ or
// ?password=, or the keyword password=.
bool HoldsPassword(const String& db) {
    String lower = vcl::LowerCase(db);
    std::size_t scheme = lower.find("://");
    if (lower.rfind("postgres", 0) == 0 && scheme != String::npos) {
        std::size_t start = scheme + 3, at = lower.find('@', start), end = lower.find_first_of("/?", start);
        if (at != String::npos && (end == String::npos || at < end) && lower.substr(start, at - start).find(':') != String::npos)
            return true;
        std::size_t q = lower.find('?', start);
        return q != String::npos && (lower.find("password=", q) != String::npos);
    }
    for (std::size_t p = lower.find("password"); p != String::npos; p = lower.find("password", p + 1)) {
        // Skips the 8 letters of the word and any blanks, so "password = x" counts as well as
        // "password=x". The word must start the text or follow a blank, which leaves dbpassword=x
        // alone.
        std::size_t e = lower.find_first_not_of(" \t", p + 8);
        if ((p == 0 || lower[p - 1] == ' ' || lower[p - 1] == '\t') && e != String::npos && lower[e] == '=') return true;
    }
    return false;
}

// The table and data source of the database subcommands, in the root; the
// component is bound to them and, for the viewers, the record is sought.
void SetupDatabase(const TArgs& a, vcl::TComponent* root, vcl::TComponent* c, TInputs& in) {
    const TCommand& cmd = *a.Command;
    // An option given with an empty value is refused like one not given, so callers may look at
    // the first character. The reference leads into the arguments, not to a copy.
    auto need = [&](const char* name) -> const String& {
        const String* v = a.ExtraValue(name);
        if (!v || v->empty())
            throw EUsageError(String(cmd.Name) + ": no --" + name + "; see zeldlgs " + cmd.Name + " --help");
        return *v;
    };
    const String& database = need("database");
    // A value beginning with @ shows only a file's name in the process list, so its content is not
    // held against it.
    if (database[0] != '@' && HoldsPassword(database))
        throw EUsageError("--database: a password is never taken from the command line, where other users see it in "
                          "the process list; keep it in ~/.pgpass (or PGPASSFILE), or give --database=@FILE");
    // Table and source belong to the root, which frees them. They also have to live there for the
    // component to find the source by name.
    auto* table = new vcl::TTable(root);
    table->SetName("Table1");
    auto* source = new vcl::TDataSource(root);
    source->SetName("DataSource1");
    source->SetDataSet(table);
    // May read a file, which can turn out empty even though the option was not; hence the second
    // check after it.
    SetProperty(table, "DatabaseName", database, in);
    if (table->DatabaseName().empty()) throw EUsageError("--database: the database's name is empty");
    SetProperty(table, "TableName", need("table"), in);
    // Set by name, so it only works once the source has been named and placed in the same root.
    SetProperty(c, "DataSource", "DataSource1", in);
    if (String(cmd.Name) == "login") {
        SetProperty(c, "DataUserName", need("user-field"), in);
        SetProperty(c, "DataPassword", need("password-field"), in);
        // The name is read back from the component rather than from the option, because
        // SetProperty may have taken it from a file. The index is chosen before the table is
        // opened.
        table->SetIndexFieldNames(static_cast<TZELDBPasswordDlg*>(c)->DataUserName());
        table->Open();  // a database or table that is not there fails before any window
        return;
    }
    if (const String* keyField = a.ExtraValue("key-field")) table->SetIndexFieldNames(*keyField);
    table->Open();
    const String& field = need("field");
    // Asked only now, as the table's fields can be checked once it is open. Doing it here gives a
    // message with the table's name in place of one from the component.
    if (!table->FindField(field))
        throw EUsageError(String(cmd.Name) + ": table " + table->TableName() + " has no field " + field);
    SetProperty(c, "DataField", field, in);
    const String* key = a.ExtraValue("key");
    // Without a key the table stays where Open left it, on the first record.
    if (!key) return;
    std::vector<String> fields = table->IndexFields();
    if (fields.empty()) throw EUsageError(String(cmd.Name) + ": table " + table->TableName() + " has no index to look a key up in");
    // Only the first field of the index is matched, since the command line gives a single key
    // value.
    vcl::TField* f = table->FieldByName(fields.front());
    vcl::TVarRec value = *key;
    // An integer field needs a number to compare with, so the text "42" becomes 42, while "42x" or
    // a number out of range is a usage error. For other field types the text is passed on as it
    // is.
    if (f && (f->DataType() == vcl::ftInteger || f->DataType() == vcl::ftLargeint)) {
        char* end = nullptr;
        errno = 0;
        long long n = std::strtoll(key->c_str(), &end, 10);
        if (key->empty() || *end || errno)
            throw EUsageError("--key=" + *key + ": the key field " + fields.front() + " holds integers");
        value = n;
    }
    // Moves the table to the record found, which is the one the viewer then shows. A failed search
    // stops the run, so that the user does not look at or edit another record.
    if (!table->FindKey(std::vector<vcl::TVarRec>{value}))
        throw EUsageError(String(cmd.Name) + ": table " + table->TableName() + " has no record whose " + fields.front() +
                          " is " + *key);
}

// The parameter called root is the component being run, so option paths start at its properties
// and not at the form's.
void ApplyProps(const TArgs& a, vcl::TComponent* root, TInputs& in) {
    for (const TArgs::Prop& o : a.Props) {
        if (!o.Value) {
            // Resolved beforehand so that only a Boolean may go without a value: --Readonly
            // becomes True, while a bare --Fonts.Name is told that it needs one.
            TPropTarget t = ResolvePath(root, o.Path);
            if (!TakesBareOption(t)) throw EUsageError("--" + o.Path + " needs a value (--" + o.Path + "=VALUE)");
            SetProperty(root, o.Path, "True", in);
            continue;
        }
        SetProperty(root, o.Path, *o.Value, in);
    }
}

bool Executable(const vcl::TComponent* c) {
    return dynamic_cast<const TZELDialogComponent*>(c) || dynamic_cast<const vcl::TCommonDialog*>(c);
}

// Expects a component that Executable accepts: one that is not a dialog component is cast to a
// common dialog without a test.
bool ExecuteComponent(vcl::TComponent* c) {
    if (auto* d = dynamic_cast<TZELDialogComponent*>(c)) return d->Execute();
    return static_cast<vcl::TCommonDialog*>(c)->Execute();
}

// Handler names a form file gives its events: the runner has no code of
// the application's, so each becomes a handler that does nothing (the
// event itself is recorded).
void RegisterNamedHandlers(vcl::TComponent* root, std::string_view text) {
    // Has to run before the form is read, because the reader binds events to handlers by name. It
    // is a plain scan of lines, not a parser: "  OnClick = GoClick" gives the key OnClick and the
    // value GoClick.
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        String key = String(line.substr(0, eq));
        key.erase(0, key.find_first_not_of(" \t"));
        // On a line with nothing before the sign, npos + 1 wraps round to 0, so the key just
        // becomes empty; the value is trimmed the same way.
        key.erase(key.find_last_not_of(" \t\r") + 1);
        String value = String(line.substr(eq + 1));
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t\r") + 1);
        // Events are told by the beginning of their name alone, letter case counting. An event
        // named otherwise would get no handler here.
        bool event = key.rfind("On", 0) == 0 || key.rfind("Before", 0) == 0 || key.rfind("After", 0) == 0;
        if (event && vcl::IsValidIdent(value) && !vcl::SameText(value, "nil"))
            root->RegisterHandler<void(vcl::TObject*)>(value, [](vcl::TObject*) {});
    }
}

// The root class a form file names in its first line (object Name: TClass).
const vcl::TClassInfo& RootClassOf(std::string_view text, const String& file) {
    // A colon counts only on the first line; in "object Main: TDataModule" the word after it is
    // the class. Later lines may hold colons of their own, in texts or nested objects.
    std::size_t colon = text.find(':');
    std::size_t nl = text.find('\n');
    if (colon != std::string_view::npos && (nl == std::string_view::npos || colon < nl)) {
        std::size_t b = colon + 1;
        while (b < text.size() && (text[b] == ' ' || text[b] == '\t')) ++b;
        std::size_t e = b;
        while (e < text.size() && (std::isalnum(static_cast<unsigned char>(text[e])) || text[e] == '_')) ++e;
        // A class that cannot be created is passed over too, since the caller calls Create on the
        // result without a test.
        if (const vcl::TClassInfo* ci = vcl::FindClass(text.substr(b, e - b)); ci && ci->Create) return *ci;
    }
    // Any other root: the reader says what is wrong with the file.
    (void)file;
    return vcl::TDataModule::ClassInfo();
}

int AskPass(const TArgs& a) {
    if (a.Operands.size() > 1) throw EUsageError("askpass: give the prompt as one argument");
    // The password dialog's own form settings and prompt; the prompt given replaces its prompt.
    TZELPasswordDlg settings(nullptr);
    // The application is the form's owner, but the smart pointer destroys it earlier, at the reset
    // below, so it does not live on until the program ends.
    std::unique_ptr<TPasswordForm> form(new TPasswordForm(vcl::Application));
    settings.SetFormProperties(form.get());
    form->SetFont(settings.Fonts());
    form->Image1->Picture()->SetIcon(vcl::Application->Icon());
    form->FCapt->SetCaption(a.Operands.empty() ? settings.EditCaption() : a.Operands[0]);
    form->PASS->SetPasswordChar(settings.Passwordchar());
    form->USERT->Hide();
    form->USER->Hide();
    form->BitBtn1->SetEnabled(false);
    bool ok = false;
    String typed;
    TPasswordForm* f = form.get();
    // The text is copied during the click, because the field is cleared and the form destroyed
    // before it is printed. The flag is needed beside it: OK with an empty field is an answer,
    // closing the window is none.
    form->BitBtn1->OnClick = vcl::TNotifyEvent([&ok, &typed, f](vcl::TObject*) {
        typed = f->PASS->Text();
        ok = true;
        f->Close();
    });
    form->BitBtn2->OnClick = vcl::TNotifyEvent([f](vcl::TObject*) { f->Close(); });
    // Must exist before ShowModal, which does not return until the window is closed.
    TTimeout timeout(a.Timeout);
    form->ShowModal();
    form->PASS->SetText(String());
    form.reset();
    // A timeout goes before an OK: text already taken is wiped and not printed, so the caller
    // never gets a password along with status 5.
    if (timeout.Expired()) {
        Wipe(typed);
        return exTimeout;
    }
    // Nothing to wipe here, as the text is only filled together with the flag.
    if (!ok) return exCancelled;
    PrintLine(typed);
    std::fflush(stdout);
    Wipe(typed);
    return exOk;
}

int RunCommand(const TArgs& a, char* argv0) {
    const TCommand& cmd = *a.Command;
    ZELRegisterClasses();
    // One object serves every step of the run. It can notice that two options both want standard
    // input only because they share it.
    TInputs in;

    if (&cmd == FindCommand("askpass")) {
        if (a.Json) throw EUsageError("askpass: --json: askpass prints the text typed and nothing else");
        if (a.Help || a.ListOptions) {
            if (a.Help) PrintCommandHelp(cmd, nullptr);
            else PrintOptionNames(cmd, nullptr);
            return exOk;
        }
        StartApplication(argv0);
        return AskPass(a);
    }

    // The components live in a root, as on a form or data module.
    std::unique_ptr<vcl::TComponent> root;
    vcl::TComponent* c = nullptr;
    // Differs from the subcommand only under run, where the component's own row says which
    // property is a secret.
    const TCommand* judgedAs = &cmd;
    if (&cmd == FindCommand("run")) {
        if (a.Help || a.ListOptions) {
            if (a.Help) PrintCommandHelp(cmd, nullptr);
            else PrintOptionNames(cmd, nullptr);
            return exOk;
        }
        if (a.Operands.empty()) throw EUsageError("run: no form file; usage: zeldlgs run FILE.zfm [COMPONENT]");
        if (a.Operands.size() > 2) throw EUsageError("run: unexpected operand '" + a.Operands[2] + "'");
        const String& file = a.Operands[0];
        // Read before the application starts, so a file that cannot be read is reported even where
        // there is no display.
        String text = in.File(file);
        StartApplication(argv0);
        // Made without an owner, so the smart pointer alone frees it, and the form's components
        // with it.
        root.reset(RootClassOf(text, file).Create(nullptr));
        RegisterNamedHandlers(root.get(), text);
        try {
            vcl::ReadComponentFromText(root.get(), text, file);
        } catch (const vcl::Exception& e) {
            // A mistake in the form file is turned into a usage error, with status 2 in place of
            // 4.
            throw EUsageError(e.Message());
        }
        std::vector<vcl::TComponent*> runnable;
        for (int i = 0; i < root->ComponentCount(); ++i)
            if (Executable(root->Components(i))) runnable.push_back(root->Components(i));
        if (a.Operands.size() == 2) {
            // Names are looked up among all of the root's components, but one that cannot run is
            // refused like one that is not there, and the message lists those that do run.
            c = root->FindComponent(a.Operands[1]);
            if (!c || !Executable(c)) {
                String names;
                for (vcl::TComponent* r : runnable) names += (names.empty() ? "" : ", ") + r->Name();
                throw EUsageError("run: " + file + " has no component " + a.Operands[1] + " that runs" +
                                  (names.empty() ? String() : " (it has " + names + ")"));
            }
        } else {
            if (runnable.empty()) throw EUsageError("run: " + file + " holds no component that runs");
            // The first in the root's own order, which makes the choice the same on every run.
            c = runnable.front();
        }
        if (const TCommand* as = CommandFor(c)) judgedAs = as;
        // The secret rule holds for a component of a form file too.
        for (const TArgs::Prop& o : a.Props)
            if (judgedAs->Secret && vcl::SameText(o.Path, judgedAs->Secret))
                throw EUsageError("--" + o.Path + ": a secret is never taken from the command line");
        ApplyProps(a, c, in);
    } else {
        const vcl::TClassInfo* ci = vcl::FindClass(cmd.Class);
        if (!ci || !ci->Create) throw EUsageError(String(cmd.Name) + ": the component " + cmd.Class + " is missing");
        // The component's constructor may need the windowing system (a menu of the application's).
        StartApplication(argv0);
        root = std::make_unique<vcl::TComponent>(nullptr);
        c = ci->Create(root.get());
        // Help waits until the component exists because its property list and defaults are read
        // from a live object, which is why it needs the application started.
        if (a.Help) {
            PrintCommandHelp(cmd, c);
            return exOk;
        }
        if (a.ListOptions) {
            PrintOptionNames(cmd, c);
            return exOk;
        }
        // The order matters here. Options follow operands, so an option wins where both set the
        // same property. The secret comes after them and can tell whether --Scramble was given.
        // The database is last, so that nothing is opened while a simple mistake in the arguments
        // remains.
        ApplyOperands(a, c, in);
        ApplyProps(a, c, in);
        ApplySecret(a, c, in);
        if (!cmd.Extra.empty()) SetupDatabase(a, root.get(), c, in);
        // Looks at the tips themselves, not at the options, so it comes after both ways of giving
        // them. Standard input is the last resort and is left alone when a terminal is attached.
        if (&cmd == FindCommand("tip") && a.Operands.empty() && static_cast<TZELTipTricks*>(c)->Tips()->Count() == 0) {
            if (isatty(0)) throw EUsageError("tip: no tips: give a FILE, --Tips=@FILE or pipe them on standard input");
            static_cast<TZELTipTricks*>(c)->Tips()->SetText(in.Stdin("tip's tips"));
        }
    }

    const TKind* kind = FindKind(c);
    TRun run;
    run.Component = c;
    // The state before the window opens stands as the answer when no event is fired to report a
    // newer one. The cast makes it hold for tips from a form file as well.
    if (auto* tips = dynamic_cast<TZELTipTricks*>(c))
        run.Result = tips->SetupCheckbox()->Checked() ? "checked" : "unchecked";
    HookEvents(c, run, kind);
    TErrors errors;
    errors.Install(kind && kind->ErrorsAreMessages);
    // Made just before Execute, so time spent reading files or opening the database does not count
    // against the limit.
    TTimeout timeout(a.Timeout);
    try {
        run.Executed = ExecuteComponent(c);
    } catch (const vcl::Exception& e) {
        // Not raised again: the run goes on to its end, so that --json still prints its object
        // with the error in it.
        if (errors.First.empty()) errors.First = e.Message().empty() ? String(e.ClassName()) : e.Message();
        std::fprintf(stderr, "zeldlgs: %s\n", errors.First.c_str());
    } catch (const std::exception& e) {
        if (errors.First.empty()) errors.First = e.what();
        std::fprintf(stderr, "zeldlgs: %s\n", errors.First.c_str());
    }
    // Open and save dialogs have no row in Kinds. The property table shows which common dialogs
    // have a file name; it is printed only if the user did not cancel.
    if (!kind && c->InheritsFrom(vcl::TCommonDialog::ClassInfo()))
        if (const vcl::TPropInfo* p = vcl::GetPropInfo(c, "FileName"); p && p->GetStr && run.Executed)
            run.Result = p->GetStr(c);

    TOutcome outcome = kind ? kind->Judge(run)
                            : (run.Executed ? TOutcome{"ok", exOk} : TOutcome{"cancelled", exCancelled});
    if (auto* folder = dynamic_cast<TZELFolderBrowser*>(c); folder && run.Executed)
        run.Result = folder->BrowseReturnPath();
    if (auto* page = dynamic_cast<TZELPageSetupDialog*>(c); page && run.Executed) run.Result = PageSetupLine(*page);
    // Later lines overrule earlier ones. A window closed by the timer may be judged cancelled,
    // with status 1, yet the run ends as timeout with 5, even if an error was recorded on the way.
    if (!errors.First.empty()) outcome = {"error", exError};
    if (timeout.Expired()) outcome = {"timeout", exTimeout};
    if (a.Json) {
        // The object is printed for every outcome. The plain line below appears only for status 0
        // or 1, so a script never reads a result from a run that failed, timed out or used up its
        // attempts.
        PrintJson(a, c, run, outcome.Name, outcome.Status, errors.First);
    } else if (run.Result && (outcome.Status == exOk || outcome.Status == exCancelled)) {
        PrintLine(*run.Result);
    }
    std::fflush(stdout);
    return outcome.Status;
}

}  // namespace

int Main(int argc, char** argv) {
    if (argc >= 2) {
        String first = argv[1];
        if (first == "--help" || first == "-h" || first == "help") {
            // "help folder" is rewritten as "folder --help" and sent through Main once more. That
            // call cannot come back here, since its first argument is the name of a subcommand. An
            // unknown name after help gets the general usage text.
            if (first == "help" && argc >= 3 && FindCommand(argv[2])) {
                char* sub[] = {argv[0], argv[2], const_cast<char*>("--help"), nullptr};
                return Main(3, sub);
            }
            PrintUsage(stdout);
            return exOk;
        }
        if (first == "--version") {
            std::printf("zeldlgs %s\n", ZEL_VERSION);
            return exOk;
        }
        if (first == "--list-commands") {
            for (const TCommand& c : kCommands) std::printf("%s\n", c.Name);
            return exOk;
        }
    }
    try {
        TArgs a = Parse(argc, argv);
        return RunCommand(a, argv[0]);
    } catch (const EUsageError& e) {
        std::fprintf(stderr, "zeldlgs: %s\n", e.Message().c_str());
        return exUsage;
    } catch (const vcl::Exception& e) {
        std::fprintf(stderr, "zeldlgs: %s\n", e.Message().c_str());
        return exError;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zeldlgs: %s\n", e.what());
        return exError;
    }
}

}  // namespace zelcli
