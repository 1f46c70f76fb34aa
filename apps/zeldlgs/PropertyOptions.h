#pragma once
// Published properties as command-line options, read from the property
// tables: `--NoOfRetries=5` sets NoOfRetries, `--Fonts.Name=Arial` reaches
// into the Fonts sub-object, letter case ignored. A value is spelt as its
// type asks (a number, an enumeration name, a set `[a,b]`, a colour name),
// and `@FILE` (or `@-` for standard input) takes a text, a list of lines or
// a picture from a file. The same tables give --help its list of options.
#include <functional>
#include <vector>

#include "vcl/TypInfo.h"

namespace zelcli {

// A command line the program cannot take: the message names the option and
// what was expected. Exit status 2.
class EUsageError : public vcl::Exception {
public:
    using vcl::Exception::Exception;
    const char* ClassName() const override { return "EUsageError"; }
};

// The object and property that an option's dotted path names.
struct TPropTarget {
    vcl::TObject* Object = nullptr;
    const vcl::TPropInfo* Prop = nullptr;
};
// Raises EUsageError for a path that names no settable property.
TPropTarget ResolvePath(vcl::TObject* root, std::string_view path);

// Where the values of @FILE and @- come from. Standard input can be read
// once only: a second reader is an error naming both.
class TInputs {
public:
    vcl::String File(const vcl::String& path) const;  // EUsageError naming the file
    vcl::String Stdin(const vcl::String& reader);
    bool StdinTaken() const { return !FStdinReader.empty(); }

private:
    vcl::String FStdinReader;
};

// Sets the property that `path` names on root from its command-line text.
// Raises EUsageError naming the option and the values its type takes.
void SetProperty(vcl::TComponent* root, std::string_view path, std::string_view text, TInputs& inputs);
// Whether the property takes a bare `--Name` (a Boolean: True).
bool TakesBareOption(const TPropTarget& t);

// One settable property of an object, for --help and completion.
struct TOptionRow {
    vcl::String Path;     // Fonts.Name
    vcl::String Type;     // what the value may be
    vcl::String Current;  // the value it has now, as it would be typed
};
std::vector<TOptionRow> OptionRows(const vcl::TObject* obj);
// The names of the object's notify events, in table order.
std::vector<vcl::String> EventNames(const vcl::TObject* obj);

}  // namespace zelcli
