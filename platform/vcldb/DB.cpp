/*
 * Moves a record cursor over a dataset and keeps the bound controls in step with it. A dataset
 * holds one current record, which its fields read and write by index, and derived classes supply
 * the rows through the Internal methods. Events run from TDataSet::DataEvent to its sources, from
 * each source to its links, and from a link to its control. Before the cursor moves,
 * deUpdateRecord goes down the same path, and the controls put their pending text into the fields.
 * Sources and links keep their own copy of the state, so state changes must reach them before
 * fields are destroyed.
 */
#include "vcl/DB.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace vcl {

// ---- type information ----

const TTypeInfo& TypeInfoOf(TDataSetState*) {
    // Built on the first call and shared from then on. The unnamed pointer parameter is never read
    // and only selects the overload.
    static const TTypeInfo info = EnumTypeInfo("TDataSetState", {"dsInactive", "dsBrowse", "dsEdit", "dsInsert"});
    return info;
}

const TTypeInfo& TypeInfoOf(TFieldType*) {
    static const TTypeInfo info = EnumTypeInfo("TFieldType", {"ftUnknown", "ftString", "ftInteger", "ftLargeint",
        "ftFloat", "ftBoolean", "ftDateTime", "ftMemo", "ftBlob", "ftGraphic"});
    return info;
}

const TTypeInfo& TypeInfoOf(TDataSetNotifyEvent*) {
    static const TTypeInfo info = MethodTypeInfo("TDataSetNotifyEvent");
    return info;
}

const TTypeInfo& TypeInfoOf(TDataChangeEvent*) {
    static const TTypeInfo info = MethodTypeInfo("TDataChangeEvent");
    return info;
}

// Kinds must match before values are compared, so the integer 1 differs from the float 1.0. Two
// nulls are equal here, unlike in SQL, and so are two NaNs, which would otherwise make a value
// differ from itself.
bool TDBValue::operator==(const TDBValue& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
    case vNull: return true;
    case vInt: return i == o.i;
    case vFloat: return f == o.f || (std::isnan(f) && std::isnan(o.f));
    default: return s == o.s;
    }
}

// ---- fields ----

namespace {

// A static null, so that TField::Value can return a reference even when there is no record to
// point into.
const TDBValue& NullValue() {
    static const TDBValue v;
    return v;
}

String FloatText(double d) {
    char buf[40];
    // Fifteen significant digits bring a decimal such as 0.1 back as "0.1" without binary noise;
    // whole numbers print without a point, so 2.0 gives "2".
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
}

bool ParseInt(const String& s, long long& out) {
    if (s.empty()) return false;
    // strtoll reports overflow only through errno and does not clear it on success, so an old
    // error must be wiped first.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    // The whole text must be used up: "12x" and "12 " are refused, while leading blanks pass
    // because strtoll skips them. On failure out keeps its value.
    if (errno != 0 || end != s.c_str() + s.size()) return false;
    out = v;
    return true;
}

bool ParseFloat(const String& s, double& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // ERANGE covers values too large for a double, such as "1e999", and results too small to be
    // represented normally. Text that strtod knows as infinity or NaN is accepted.
    if (errno == ERANGE || end != s.c_str() + s.size()) return false;
    out = v;
    return true;
}

// True, False, or -1 for text that is neither.
int ParseBool(const String& s) {
    static const char* const yes[] = {"true", "t", "1", "yes", "y", "on"};
    static const char* const no[] = {"false", "f", "0", "no", "n", "off"};
    for (const char* y : yes)
        if (SameText(s, y)) return 1;
    for (const char* n : no)
        if (SameText(s, n)) return 0;
    return -1;
}

}  // namespace

const TClassInfo& TField::ClassInfo() {
    static const auto info = describe<TField, TComponent>("TField")
        .prop("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly).def(false)
        .build();
    return info;
}

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}
TField::~TField() = default;

// Gives null, not an error, when the field has no dataset, the dataset is closed or the record is
// shorter than the index. Otherwise the reference points into the dataset's current record, so it
// must not be held across a move or an edit.
const TDBValue& TField::Value() const {
    if (!FDataSet || FIndex < 0 || !FDataSet->Active()) return NullValue();
    const auto& r = FDataSet->FRecord;
    if (static_cast<std::size_t>(FIndex) >= r.size()) return NullValue();
    return r[static_cast<std::size_t>(FIndex)];
}

bool TField::IsNull() const { return Value().IsNull(); }

bool TField::CanModify() const {
    return !FReadOnly && FDataSet && FDataSet->CanModify();
}

[[noreturn]] void TField::ConvertError(const String& value, const char* what) const {
    throw EDatabaseError("'" + value + "' is not a valid " + what + " value for field '" + FFieldName + "'");
}

// The common path of the setters: it checks that the dataset is open, is in edit or insert mode
// and that the field is writable, then stores the value. FChanged marks the column for Post,
// FModified makes CheckBrowseMode post instead of cancel, and FieldChanged tells the links last,
// when they can already read the new value.
void TField::Put(TDBValue v) {
    if (!FDataSet || !FDataSet->Active())
        throw EDatabaseError("Field '" + FFieldName + "' has no open dataset");
    if (FDataSet->State() != dsEdit && FDataSet->State() != dsInsert)
        FDataSet->DatabaseError("Dataset not in edit or insert mode");
    if (FReadOnly) FDataSet->DatabaseError("Field '" + FFieldName + "' cannot be modified");
    auto idx = static_cast<std::size_t>(FIndex);
    FDataSet->FRecord[idx] = std::move(v);
    FDataSet->FChanged[idx] = true;
    FDataSet->FModified = true;
    FDataSet->FieldChanged(this);
}

void TField::Clear() { Put(TDBValue()); }

void TField::SetValue(const TDBValue& v) { Put(v); }

String TField::AsString() const {
    const TDBValue& v = Value();
    switch (v.kind) {
    case TDBValue::vNull: return String();
    case TDBValue::vInt: return IntToStr(v.i);
    case TDBValue::vFloat: return FloatText(v.f);
    default: return v.s;
    }
}

void TField::SetAsString(const String& v) { Put(TDBValue::Text(v)); }

// Reads through AsLargeInt and then narrows, so 3000000000 raises an error instead of wrapping to
// a negative number.
int TField::AsInteger() const {
    long long v = AsLargeInt();
    if (v < INT_MIN || v > INT_MAX)
        throw EDatabaseError("Value " + IntToStr(v) + " of field '" + FFieldName + "' is out of the integer range");
    return static_cast<int>(v);
}

long long TField::AsLargeInt() const {
    const TDBValue& v = Value();
    switch (v.kind) {
    case TDBValue::vNull: return 0;
    case TDBValue::vInt: return v.i;
    case TDBValue::vFloat:
        // Written as a negated comparison so that NaN fails it too. The limit lies just under the
        // largest 64-bit integer, about 9.223e18, so llround cannot overflow; it rounds halves
        // away from zero, giving 3 for 2.5 and -3 for -2.5.
        if (!(std::fabs(v.f) < 9.2e18)) ConvertError(FloatText(v.f), "integer");
        return std::llround(v.f);
    default: {
        long long r = 0;
        if (!ParseInt(v.s, r)) ConvertError(v.s, "integer");
        return r;
    }
    }
}

// The stored kind follows the field's type and not the argument's: 5 becomes an integer in an
// integer field, 5.0 in a float field and the text "5" in a string field.
void TField::SetAsLargeInt(long long v) {
    switch (FDataType) {
    case ftInteger: case ftLargeint: case ftBoolean: Put(TDBValue::Int(v)); break;
    case ftFloat: Put(TDBValue::Float(static_cast<double>(v))); break;
    default: SetAsString(IntToStr(v)); break;
    }
}

double TField::AsFloat() const {
    const TDBValue& v = Value();
    switch (v.kind) {
    case TDBValue::vNull: return 0;
    case TDBValue::vInt: return static_cast<double>(v.i);
    case TDBValue::vFloat: return v.f;
    default: {
        double r = 0;
        if (!ParseFloat(v.s, r)) ConvertError(v.s, "floating-point");
        return r;
    }
    }
}

void TField::SetAsFloat(double v) {
    switch (FDataType) {
    case ftFloat: Put(TDBValue::Float(v)); break;
    case ftInteger: case ftLargeint:
        // The same limits as in AsLargeInt, checked before rounding; 2.6 is stored in an integer
        // field as 3.
        if (!(std::fabs(v) < 9.2e18)) ConvertError(FloatText(v), "integer");
        Put(TDBValue::Int(std::llround(v)));
        break;
    default: SetAsString(FloatText(v)); break;
    }
}

// Null reads as false and a number as true unless it is zero. Text must be one of the words
// ParseBool knows, and anything else raises an error.
bool TField::AsBoolean() const {
    const TDBValue& v = Value();
    switch (v.kind) {
    case TDBValue::vNull: return false;
    case TDBValue::vInt: return v.i != 0;
    case TDBValue::vFloat: return v.f != 0;
    default: {
        int b = ParseBool(v.s);
        if (b < 0) ConvertError(v.s, "Boolean");
        return b == 1;
    }
    }
}

void TField::SetAsBoolean(bool v) {
    switch (FDataType) {
    case ftInteger: case ftLargeint: Put(TDBValue::Int(v ? 1 : 0)); break;
    case ftFloat: Put(TDBValue::Float(v ? 1 : 0)); break;
    default: SetAsString(v ? "True" : "False"); break;
    }
}

const TClassInfo& TStringField::ClassInfo() {
    static const auto info = describe<TStringField, TField>("TStringField").build();
    return info;
}

const TClassInfo& TIntegerField::ClassInfo() {
    static const auto info = describe<TIntegerField, TField>("TIntegerField").build();
    return info;
}

// Empty text clears the field to null, whereas TField::SetAsString stores it as an empty string.
// Text that is not a whole number raises an error before the record is touched.
void TIntegerField::SetAsString(const String& v) {
    if (v.empty()) { Put(TDBValue()); return; }
    long long r = 0;
    if (!ParseInt(v, r)) ConvertError(v, "integer");
    Put(TDBValue::Int(r));
}

const TClassInfo& TLargeintField::ClassInfo() {
    static const auto info = describe<TLargeintField, TIntegerField>("TLargeintField").build();
    return info;
}

const TClassInfo& TFloatField::ClassInfo() {
    static const auto info = describe<TFloatField, TField>("TFloatField").build();
    return info;
}

// Goes through AsFloat, so a value held as text is shown in the normal form: "1.50" comes out as
// "1.5", and text that is no number raises an error.
String TFloatField::AsString() const {
    const TDBValue& v = Value();
    if (v.kind == TDBValue::vNull) return String();
    return FloatText(AsFloat());
}

void TFloatField::SetAsString(const String& v) {
    if (v.empty()) { Put(TDBValue()); return; }
    double r = 0;
    if (!ParseFloat(v, r)) ConvertError(v, "floating-point");
    Put(TDBValue::Float(r));
}

const TClassInfo& TBooleanField::ClassInfo() {
    static const auto info = describe<TBooleanField, TField>("TBooleanField").build();
    return info;
}

String TBooleanField::AsString() const {
    if (IsNull()) return String();
    return AsBoolean() ? "True" : "False";
}

// Stores 1 or 0 whatever word was given, so "yes" is kept as 1 and reads back as "True".
void TBooleanField::SetAsString(const String& v) {
    if (v.empty()) { Put(TDBValue()); return; }
    int b = ParseBool(v);
    if (b < 0) ConvertError(v, "Boolean");
    Put(TDBValue::Int(b));
}

void TBooleanField::SetAsBoolean(bool v) { Put(TDBValue::Int(v ? 1 : 0)); }

const TClassInfo& TDateTimeField::ClassInfo() {
    static const auto info = describe<TDateTimeField, TField>("TDateTimeField").build();
    return info;
}

const TClassInfo& TBlobField::ClassInfo() {
    static const auto info = describe<TBlobField, TField>("TBlobField").build();
    return info;
}

// Stored as a blob; TMemoField below stores the same bytes as text, and TDBValue's comparison
// treats the two kinds as different.
void TBlobField::SetAsString(const String& v) { Put(TDBValue::Blob(v)); }

// Text and blobs are measured in place, without copying what may be a large value. Other kinds
// count the bytes of their text form, so the integer 1234 gives 4 and null gives 0.
std::size_t TBlobField::BlobSize() const {
    const TDBValue& v = Value();
    return v.kind == TDBValue::vText || v.kind == TDBValue::vBlob ? v.s.size() : AsString().size();
}

void TBlobField::LoadFromFile(const String& fileName) { SetAsString(ReadWholeFile(fileName)); }

// An existing file is emptied on opening, and binary mode keeps line breaks as they are. A null
// value leaves an empty file.
void TBlobField::SaveToFile(const String& fileName) const {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) throw EInOutError("Cannot create file \"" + fileName + "\"");
    const TDBValue& v = Value();
    if (v.kind == TDBValue::vText || v.kind == TDBValue::vBlob) out.write(v.s.data(), static_cast<std::streamsize>(v.s.size()));
    else out << AsString();
    // Closing flushes the stream's buffer, so a full disk may show only here; the stream is
    // therefore checked again afterwards.
    out.close();
    if (!out) throw EInOutError("Cannot write file \"" + fileName + "\"");
}

const TClassInfo& TMemoField::ClassInfo() {
    static const auto info = describe<TMemoField, TBlobField>("TMemoField").build();
    return info;
}

void TMemoField::SetAsString(const String& v) { Put(TDBValue::Text(v)); }

const TClassInfo& TGraphicField::ClassInfo() {
    static const auto info = describe<TGraphicField, TBlobField>("TGraphicField").build();
    return info;
}

TField* TFields::Fields(int index) const {
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FList[static_cast<std::size_t>(index)].get();
}

// Searches in field order, so the first of two fields with the same name wins. Returns null when
// there is none, where TDataSet::FieldByName raises an error.
TField* TFields::FindField(std::string_view name) const {
    for (const auto& f : FList)
        if (SameText(f->FieldName(), name)) return f.get();
    return nullptr;
}

// ---- datasets ----

const TClassInfo& TDataSet::ClassInfo() {
    static const auto info = describe<TDataSet, TComponent>("TDataSet")
        .prop("Active", &TDataSet::Active, &TDataSet::SetActive).def(false)
        .event("AfterCancel", &TDataSet::AfterCancel)
        .event("AfterClose", &TDataSet::AfterClose)
        .event("AfterDelete", &TDataSet::AfterDelete)
        .event("AfterEdit", &TDataSet::AfterEdit)
        .event("AfterInsert", &TDataSet::AfterInsert)
        .event("AfterOpen", &TDataSet::AfterOpen)
        .event("AfterPost", &TDataSet::AfterPost)
        .event("AfterScroll", &TDataSet::AfterScroll)
        .event("BeforeCancel", &TDataSet::BeforeCancel)
        .event("BeforeClose", &TDataSet::BeforeClose)
        .event("BeforeDelete", &TDataSet::BeforeDelete)
        .event("BeforeEdit", &TDataSet::BeforeEdit)
        .event("BeforeInsert", &TDataSet::BeforeInsert)
        .event("BeforeOpen", &TDataSet::BeforeOpen)
        .event("BeforePost", &TDataSet::BeforePost)
        .event("BeforeScroll", &TDataSet::BeforeScroll)
        .event("OnNewRecord", &TDataSet::OnNewRecord)
        .build();
    return info;
}

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner), FFields(std::make_unique<TFields>()) {}

// InternalClose is not called here, as the derived class that implements it has already been
// destroyed.
TDataSet::~TDataSet() {
    Destroying();
    // Fields go with the dataset; the sources forget it first so no link
    // looks at a field that is gone.
    std::vector<TDataSource*> sources = FDataSources;
    // Walks a copy, because SetDataSet(nullptr) takes the source out of FDataSources.
    for (TDataSource* s : sources) s->SetDataSet(nullptr);
    FState = dsInactive;
    FFields->FList.clear();
}

String TDataSet::Description() const { return Name().empty() ? ClassName() : Name(); }

void TDataSet::DatabaseError(const String& message) const { throw EDatabaseError(Description() + ": " + message); }

void TDataSet::CheckActive() const {
    if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset");
}

// While the component is being loaded the wish to open is only remembered, since properties the
// opening needs may not have been read yet. Loaded then carries it out.
void TDataSet::SetActive(bool v) {
    if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) {
        FStreamedActive = v;
        return;
    }
    if (v == Active()) return;
    if (v) DoOpen();
    else DoClose();
}

void TDataSet::Loaded() {
    // The inherited call comes first: for as long as csLoading is set, SetActive would merely
    // store the flag again.
    TComponent::Loaded();
    if (FStreamedActive) {
        FStreamedActive = false;
        SetActive(true);
    }
}

// The dataset owns the field, and the pointer returned is good until the list is next cleared, on
// opening or closing. Fields belong in InternalOpen, because DoOpen empties the list before that
// call and sizes FChanged after it. A type without a case becomes a string field.
TField* TDataSet::AddField(const String& Name, TFieldType Type, int Size, bool Required, bool ReadOnly) {
    std::unique_ptr<TField> f;
    switch (Type) {
    case ftInteger: f = std::make_unique<TIntegerField>(nullptr); break;
    case ftLargeint: f = std::make_unique<TLargeintField>(nullptr); break;
    case ftFloat: f = std::make_unique<TFloatField>(nullptr); break;
    case ftBoolean: f = std::make_unique<TBooleanField>(nullptr); break;
    case ftDateTime: f = std::make_unique<TDateTimeField>(nullptr); break;
    case ftMemo: f = std::make_unique<TMemoField>(nullptr); break;
    case ftBlob: f = std::make_unique<TBlobField>(nullptr); break;
    case ftGraphic: f = std::make_unique<TGraphicField>(nullptr); break;
    default: f = std::make_unique<TStringField>(nullptr); Type = ftString; break;
    }
    f->FDataSet = this;
    f->FFieldName = Name;
    f->FDataType = Type;
    f->FSize = Size;
    f->FRequired = Required;
    f->FReadOnly = ReadOnly;
    // Taken before the field joins the list, so it equals both its place there and its column in
    // FRecord.
    f->FIndex = FieldCount();
    FFields->FList.push_back(std::move(f));
    return FFields->FList.back().get();
}

void TDataSet::SetRecord(std::vector<TDBValue> values) {
    // Pads with nulls or cuts to the number of fields. SetRecord({}) thus gives a record of nulls,
    // which is what the fields of an empty dataset read.
    values.resize(static_cast<std::size_t>(FieldCount()));
    FRecord = std::move(values);
}

// Copied value by value into the record, which keeps its storage.
void TDataSet::SetRecord(const TDBValue* values, std::size_t count) {
    const auto n = static_cast<std::size_t>(FieldCount());
    FRecord.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i < count) FRecord[i] = values[i];
        else FRecord[i] = TDBValue();
    }
}

// InternalOpen creates the fields, and InternalFirst then loads the first row. The state stays
// dsInactive until both have succeeded, so sources hear nothing of an opening that fails.
void TDataSet::DoOpen() {
    Fire(BeforeOpen);
    FFields->FList.clear();
    FRecord.clear();
    try {
        InternalOpen();
        FChanged.assign(static_cast<std::size_t>(FieldCount()), false);
        FModified = false;
        bool has = InternalFirst();
        FEmpty = !has;
        if (!has) SetRecord({});
        FBof = true;
        FEof = !has;
    } catch (...) {
        // An error while cleaning up is dropped so that the caller gets the one that stopped the
        // opening.
        try { InternalClose(); } catch (...) {}
        FFields->FList.clear();
        FRecord.clear();
        throw;
    }
    // This makes the links look up their fields and the controls read them, so fields and record
    // must be complete by now.
    SetState(dsBrowse);
    Fire(AfterOpen);
    Fire(AfterScroll);
}

void TDataSet::DoClose() {
    Fire(BeforeClose);
    // Pending edits are dropped with the record, as closing a table does.
    SetState(dsInactive);
    // The links have let go of their field pointers during the state change, so the fields can be
    // destroyed below.
    InternalClose();
    FFields->FList.clear();
    FRecord.clear();
    FSavedRecord.clear();
    FChanged.clear();
    FModified = false;
    FBof = FEof = FEmpty = true;
    Fire(AfterClose);
}

// Each real change of state also clears FModified, so code that depends on that flag must read it
// before coming here.
void TDataSet::SetState(TDataSetState v) {
    if (FState == v) return;
    FState = v;
    FModified = false;
    DataEvent(deUpdateState);
}

void TDataSet::DataEvent(TDataEvent Event, std::intptr_t Info) {
    // While controls are disabled, events that only refresh the display are dropped. The three let
    // through matter for correctness: without deUpdateRecord, for instance, a Post would miss text
    // still sitting in a control.
    if (FDisableCount > 0 && Event != deUpdateState && Event != deUpdateRecord && Event != deCheckBrowseMode) return;
    // A single source has no others to tell after it.
    if (FDataSources.size() == 1) {
        FDataSources.front()->DataEvent(Event, Info);
        return;
    }
    // A source may go away while we tell the others.
    std::vector<TDataSource*> sources = FDataSources;
    for (TDataSource* s : sources)
        if (std::find(FDataSources.begin(), FDataSources.end(), s) != FDataSources.end()) s->DataEvent(Event, Info);
}

// Calls nest, and only the one that brings the count to zero acts. Its single deDataSetChange
// makes up for the display events dropped meanwhile; a call too many does nothing.
void TDataSet::EnableControls() {
    if (FDisableCount > 0 && --FDisableCount == 0) DataEvent(deDataSetChange);
}

void TDataSet::FieldChanged(TField* f) { DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(f)); }

// Loads nothing itself. The flags it sets say that the cursor stands on a row, so the record must
// already hold one.
void TDataSet::Resync() {
    FBof = false;
    FEof = false;
    FEmpty = false;
    DataEvent(deDataSetChange);
}

bool TDataSet::CanModify() const { return Active() && InternalCanModify(); }

void TDataSet::CheckCanModify() const {
    if (!CanModify()) DatabaseError("Cannot modify a read-only dataset");
}

// Asks the links to write pending control contents into their fields. Those writes go through
// TField::Put, which sets the flags that Post and CheckBrowseMode look at.
void TDataSet::UpdateRecord() {
    if (FState != dsEdit && FState != dsInsert) DatabaseError("Dataset not in edit or insert mode");
    DataEvent(deUpdateRecord);
}

// Settles a pending edit before the cursor moves, leaving the dataset in browse state. If Post
// raises an error, the caller's move does not take place and the edit stays open.
void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(deCheckBrowseMode);
    if (FState == dsEdit || FState == dsInsert) {
        // Must come before the test of FModified, because a change typed into a control may not
        // have reached the record yet.
        UpdateRecord();
        if (FModified) Post();
        else Cancel();
    }
}

void TDataSet::First() {
    CheckBrowseMode();
    Fire(BeforeScroll);
    bool has = InternalFirst();
    FEmpty = !has;
    if (!has) SetRecord({});
    FBof = true;
    // Only an empty dataset is at both ends at once. With a single row FEof stays false until a
    // step forward fails.
    FEof = !has;
    DataEvent(deDataSetChange);
    Fire(AfterScroll);
}

void TDataSet::Last() {
    CheckBrowseMode();
    Fire(BeforeScroll);
    bool has = InternalLast();
    FEmpty = !has;
    if (!has) SetRecord({});
    FEof = true;
    FBof = !has;
    DataEvent(deDataSetChange);
    Fire(AfterScroll);
}

// Returns the rows really moved, with the sign of Distance. MoveBy(5) with two rows left returns 2
// and sets FEof. Landing exactly on the last row does not set it, so a loop of Next until Eof
// still visits that row.
int TDataSet::MoveBy(int Distance) {
    CheckBrowseMode();
    if (Distance == 0) return 0;
    if ((Distance > 0 && FEof) || (Distance < 0 && FBof)) return 0;
    Fire(BeforeScroll);
    int moved = 0;
    if (Distance > 0) {
        // Cleared even if the step then fails: on the only row, Next leaves FBof false and FEof
        // true.
        FBof = false;
        while (moved < Distance) {
            if (!InternalNext()) { FEof = true; break; }
            ++moved;
        }
    } else {
        FEof = false;
        while (moved > Distance) {
            if (!InternalPrior()) { FBof = true; break; }
            --moved;
        }
    }
    // Links hear the signed distance, and nothing when the cursor stayed put; AfterScroll fires in
    // both cases.
    if (moved != 0) DataEvent(deDataSetScroll, moved);
    Fire(AfterScroll);
    return moved;
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

int TDataSet::RecordCount() const {
    if (!Active()) return 0;
    return InternalRecordCount();
}

void TDataSet::Edit() {
    if (FState == dsEdit || FState == dsInsert) return;
    CheckActive();
    // An empty dataset has nothing to edit: the new record is inserted.
    if (FEmpty) { Insert(); return; }
    CheckCanModify();
    Fire(BeforeEdit);
    // The copy is what Cancel and Delete go back to. It and the cleared flags must be in place
    // before SetState, since handlers told of the new state may already write to fields.
    FSavedRecord = FRecord;
    FChanged.assign(FRecord.size(), false);
    SetState(dsEdit);
    DataEvent(deRecordChange);
    Fire(AfterEdit);
}

// Shared by Insert and Append, which differ in nothing here. CheckBrowseMode first posts or
// cancels an edit in progress, so the record saved below is the row the cursor stands on.
void TDataSet::StartInsert(TDataSetNotifyEvent& before, TDataSetNotifyEvent& after) {
    CheckBrowseMode();
    CheckCanModify();
    Fire(before);
    FSavedRecord = FRecord;
    FRecord.assign(static_cast<std::size_t>(FieldCount()), TDBValue());
    FChanged.assign(FRecord.size(), false);
    SetState(dsInsert);
    // Runs after the state change because TField::Put refuses writes outside edit and insert mode.
    if (OnNewRecord) {
        OnNewRecord(this);
    }
    // Values set by OnNewRecord are defaults, not the user's changes yet,
    // but they are written with the record.
    DataEvent(deDataSetChange);
    Fire(after);
}

void TDataSet::Insert() { StartInsert(BeforeInsert, AfterInsert); }
void TDataSet::Append() { StartInsert(BeforeInsert, AfterInsert); }

// The order matters: controls hand in their text first, then BeforePost may still set fields, and
// only then are the changed columns looked at, so values from both are written.
void TDataSet::Post() {
    CheckActive();
    if (FState != dsEdit && FState != dsInsert) DatabaseError("Dataset not in edit or insert mode");
    UpdateRecord();
    Fire(BeforePost);
    // Read now, because SetState below overwrites the state.
    bool inserting = FState == dsInsert;
    bool changed = std::find(FChanged.begin(), FChanged.end(), true) != FChanged.end();
    // An unchanged record writes nothing: neither an edited record nobody
    // changed nor a new one in which no field was set (Edit on an empty
    // table starts one, and a blank record the user never filled is not
    // theirs to keep).
    if (inserting && !changed) FRecord = FSavedRecord;
    if (changed) {
        // On failure the engine raises with the database unchanged, and the
        // record stays in edit state with the user's values.
        std::vector<TDBValue> record = FRecord;
        // The values go in a copy, so FRecord can be refilled with the stored row during the call
        // without disturbing what is being written.
        InternalPost(inserting, record, FChanged);
        FEmpty = false;
        FBof = FEof = false;
    }
    FSavedRecord.clear();
    FChanged.assign(FRecord.size(), false);
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    Fire(AfterPost);
}

void TDataSet::Cancel() {
    if (FState != dsEdit && FState != dsInsert) return;
    Fire(BeforeCancel);
    // Brings back the row as it was before Edit or Insert. FBof, FEof and FEmpty are left alone,
    // so cancelling an insert into an empty dataset leaves it empty.
    FRecord = FSavedRecord;
    FSavedRecord.clear();
    FChanged.assign(FRecord.size(), false);
    SetState(dsBrowse);
    DataEvent(deDataSetChange);
    Fire(AfterCancel);
}

void TDataSet::Delete() {
    CheckActive();
    // A record being inserted is not stored yet, so deleting it means dropping it.
    if (FState == dsInsert) { Cancel(); return; }
    if (FEmpty) DatabaseError("Cannot perform this operation on an empty dataset");
    CheckCanModify();
    Fire(BeforeDelete);
    if (FState == dsEdit) {
        // Unposted changes are discarded first, so InternalDelete starts from the row as it was
        // loaded.
        FRecord = FSavedRecord;
        SetState(dsBrowse);
    }
    // The result tells whether there is still a row to stand on; if not, the fields read null and
    // both ends are set.
    bool has = InternalDelete();
    FEmpty = !has;
    if (!has) {
        SetRecord({});
        FBof = FEof = true;
    } else {
        FBof = FEof = false;
    }
    DataEvent(deDataSetChange);
    Fire(AfterDelete);
    Fire(AfterScroll);
}

TField* TDataSet::FindField(std::string_view FieldName) const { return FFields->FindField(FieldName); }

TField* TDataSet::FieldByName(std::string_view FieldName) const {
    TField* f = FindField(FieldName);
    if (!f) DatabaseError("Field '" + String(FieldName) + "' not found");
    return f;
}

void TDataSet::GetFieldNames(TStrings& List) const {
    std::vector<String> names;
    if (Active()) {
        for (int i = 0; i < FieldCount(); ++i) names.push_back(FFields->Fields(i)->FieldName());
    } else {
        // A closed dataset has no field objects, so the names must come from the derived class.
        names = InternalFieldNames();
    }
    List.SetFromVector(names);
}

// ---- data sources ----

const TClassInfo& TDataSource::ClassInfo() {
    static const auto info = describe<TDataSource, TComponent>("TDataSource")
        .prop("AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit).def(true)
        .prop("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet)
        .prop("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled).def(true)
        .event("OnDataChange", &TDataSource::OnDataChange)
        .event("OnStateChange", &TDataSource::OnStateChange)
        .event("OnUpdateData", &TDataSource::OnUpdateData)
        .build();
    return info;
}

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
    Destroying();
    // Leaving the dataset first makes the source inactive while its links are still attached to
    // hear it.
    SetDataSet(nullptr);
    // The links forget the source; each hears that it is inactive now.
    while (!FDataLinks.empty()) FDataLinks.back()->SetDataSource(nullptr);
}

// The source registers itself twice: in FDataSources to receive events, and for free notification,
// so that Notification can clear the pointer when the dataset is destroyed.
void TDataSource::SetDataSet(TDataSet* v) {
    if (v == FDataSet) return;
    if (FDataSet) {
        auto& l = FDataSet->FDataSources;
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
        RemoveFreeNotification(FDataSet);
    }
    FDataSet = v;
    if (v) {
        v->FDataSources.push_back(this);
        FreeNotification(v);
    }
    NotifyState();
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDataSet) SetDataSet(nullptr);
}

void TDataSource::SetEnabled(bool v) {
    if (v == FEnabled) return;
    FEnabled = v;
    NotifyState();
}

void TDataSource::Edit() {
    // FState is dsBrowse only while the source is enabled and has a dataset, so FDataSet needs no
    // check of its own.
    if (FAutoEdit && FState == dsBrowse) FDataSet->Edit();
}

void TDataSource::NotifyLinks(TDataEvent Event, std::intptr_t Info) {
    // A single link has no others to tell after it.
    if (FDataLinks.size() == 1) {
        FDataLinks.front()->DataEvent(Event, Info);
        return;
    }
    // A link may go away while we tell the others.
    std::vector<TDataLink*> links = FDataLinks;
    for (TDataLink* l : links)
        if (std::find(FDataLinks.begin(), FDataLinks.end(), l) != FDataLinks.end()) l->DataEvent(Event, Info);
}

void TDataSource::NotifyState() {
    // A disabled source, or one whose dataset is being destroyed, counts as inactive whatever the
    // dataset's own state is.
    TDataSetState s = FEnabled && FDataSet && !FDataSet->ComponentState().Contains(csDestroying) ? FDataSet->State() : dsInactive;
    if (s == FState) return;
    // Stored before the links are told, since they read State() in UpdateState.
    FState = s;
    NotifyLinks(deUpdateState, 0);
    if (OnStateChange) OnStateChange(this);
}

void TDataSource::DataEvent(TDataEvent Event, std::intptr_t Info) {
    // Handled ahead of the inactive test, because this event is how a source stops being inactive.
    if (Event == deUpdateState) { NotifyState(); return; }
    if (FState == dsInactive) return;
    // Links come before the source's own handlers, so OnUpdateData runs after the controls have
    // put their text into the fields and can still adjust it.
    NotifyLinks(Event, Info);
    switch (Event) {
    case deFieldChange: case deRecordChange: case deDataSetChange: case deDataSetScroll: case deLayoutChange:
        // The handler gets the field when just one changed, and null when the whole record may
        // have.
        if (OnDataChange) OnDataChange(this, Event == deFieldChange ? reinterpret_cast<TField*>(Info) : nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData) OnUpdateData(this);
        break;
    default: break;
    }
}

// ---- data links ----

const TClassInfo& TDataLink::ClassInfo() {
    static const auto info = describe<TDataLink, TPersistent>("TDataLink").build();
    return info;
}

TDataLink::TDataLink() = default;

// Leaves the source's list without calling UpdateState: the derived class is already destroyed, so
// its ActiveChanged could not be reached.
TDataLink::~TDataLink() {
    if (FDataSource) {
        auto& l = FDataSource->FDataLinks;
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

void TDataLink::SetDataSource(TDataSource* v) {
    if (v == FDataSource) return;
    if (FDataSource) {
        auto& l = FDataSource->FDataLinks;
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
    FDataSource = v;
    if (v) v->FDataLinks.push_back(this);
    UpdateState();
}

void TDataLink::SetReadOnly(bool v) {
    if (v == FReadOnly) return;
    FReadOnly = v;
    UpdateState();
}

// Works out both flags from the source and reports only differences, activity before editing.
void TDataLink::UpdateState() {
    bool active = FDataSource && FDataSource->State() != dsInactive;
    if (active != FActive) {
        FActive = active;
        // Cleared before ActiveChanged, so a link that goes inactive in the middle of an edit
        // reports that once and does not call EditingChanged as well.
        if (!active) FEditing = false;
        ActiveChanged();
    }
    bool editing = active && !FReadOnly && (FDataSource->State() == dsEdit || FDataSource->State() == dsInsert);
    if (editing != FEditing) {
        FEditing = editing;
        EditingChanged();
    }
}

// The state change comes back through the source to UpdateState before the inner call returns, so
// FEditing already tells whether editing really began.
bool TDataLink::Edit() {
    if (!FReadOnly && FDataSource) FDataSource->Edit();
    return FEditing;
}

// FUpdating stops a second round when a handler called by UpdateData posts or moves and so asks
// for the record again. It is reset after an error too, or later updates would be skipped
// silently.
void TDataLink::UpdateRecord() {
    if (FUpdating) return;
    FUpdating = true;
    try {
        UpdateData();
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
}

void TDataLink::DataEvent(TDataEvent Event, std::intptr_t Info) {
    switch (Event) {
    case deUpdateState: UpdateState(); break;
    // Info carries a pointer for this event and a row count for deDataSetScroll, as TDataSet sent
    // them.
    case deFieldChange: RecordChanged(reinterpret_cast<TField*>(Info)); break;
    case deRecordChange: RecordChanged(nullptr); break;
    case deDataSetChange: DataSetChanged(); break;
    case deDataSetScroll: DataSetScrolled(static_cast<int>(Info)); break;
    case deLayoutChange: LayoutChanged(); break;
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    }
}

const TClassInfo& TFieldDataLink::ClassInfo() {
    static const auto info = describe<TFieldDataLink, TDataLink>("TFieldDataLink").build();
    return info;
}

void TFieldDataLink::SetFieldName(const String& v) {
    if (v == FFieldName) return;
    FFieldName = v;
    UpdateField();
}

void TFieldDataLink::SetField(TField* f) {
    if (f == FField) return;
    FField = f;
    // Unsaved control text belonged to the previous field and must not be written to the new one.
    FModified = false;
    if (OnDataChange) OnDataChange(this);
}

void TFieldDataLink::UpdateField() {
    // A name the dataset does not have raises an error from FieldByName; an empty name or an
    // inactive link simply means no field.
    if (Active() && !FFieldName.empty()) SetField(DataSet()->FieldByName(FFieldName));
    else SetField(nullptr);
}

// A field that cannot be modified does not put the dataset into edit mode. The result is the
// link's state, so it is also true when editing was already under way.
bool TFieldDataLink::Edit() {
    if (CanModify()) TDataLink::Edit();
    return Editing();
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && FField && FField->CanModify(); }

void TFieldDataLink::Reset() { RecordChanged(nullptr); }

void TFieldDataLink::ActiveChanged() {
    if (Active()) {
        // Field objects are created anew at each opening, so the pointer has to be looked up by
        // name again.
        UpdateField();
    } else if (FField) {
        // The fields of a closed dataset are gone: forget ours before the
        // control looks again, and let it show that there is nothing.
        FField = nullptr;
        FModified = false;
        if (OnDataChange) OnDataChange(this);
    }
    if (OnActiveChange) OnActiveChange(this);
}

void TFieldDataLink::EditingChanged() {
    if (OnEditingChange) OnEditingChange(this);
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(TField* Field) {
    // Null stands for the whole record. A change to another field is ignored, so text being typed
    // for this one is kept.
    if (Field == nullptr || Field == FField) {
        FModified = false;
        if (OnDataChange) OnDataChange(this);
    }
}

// Calls the handler only if the control has marked a change. If the handler raises an error the
// mark may survive, as it is cleared only after a normal return, and the text can then be handed
// in again.
void TFieldDataLink::UpdateData() {
    if (FModified) {
        if (FField && OnUpdateData) OnUpdateData(this);
        FModified = false;
    }
}

}  // namespace vcl
