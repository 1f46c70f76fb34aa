#pragma once
// The database part of the class library: datasets and their fields, data
// sources, and the data links through which controls follow a dataset.
//
//   TDataSet      a cursor over records, in one of four states
//   TField        one column of the current record, typed by its column
//   TDataSource   connects a dataset to data links (and so to controls)
//   TDataLink     what a control or component holds to hear of the dataset
//
// A dataset tells its data sources of every change (DataEvent); each source
// passes it on to its links, which turn it into the notification virtuals
// (ActiveChanged, DataSetChanged, DataSetScrolled, RecordChanged,
// EditingChanged, UpdateData).

#include <memory>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/TypInfo.h"

namespace vcl {

class TDataSet;
class TDataSource;
class TDataLink;
class TField;

enum TDataSetState : std::uint8_t { dsInactive, dsBrowse, dsEdit, dsInsert };
const TTypeInfo& TypeInfoOf(TDataSetState*);

enum TFieldType : std::uint8_t {
    ftUnknown, ftString, ftInteger, ftLargeint, ftFloat, ftBoolean, ftDateTime, ftMemo, ftBlob, ftGraphic
};
const TTypeInfo& TypeInfoOf(TFieldType*);

// What a dataset tells its data sources and links.
enum TDataEvent : std::uint8_t {
    deFieldChange,      // a field's value changed (Info: the TField*)
    deRecordChange,     // the current record changed as a whole (Info: null)
    deDataSetChange,    // the records changed (open, First, Last, Post, Cancel, Delete, FindKey)
    deDataSetScroll,    // the cursor moved by Info records
    deLayoutChange,     // the fields changed
    deUpdateRecord,     // controls should write pending edits into their fields
    deUpdateState,      // the state changed
    deCheckBrowseMode,  // the dataset is about to leave edit or insert state
};

using TDataSetNotifyEvent = TEvent<void(TDataSet* DataSet)>;
using TDataChangeEvent = TEvent<void(TObject* Sender, TField* Field)>;
const TTypeInfo& TypeInfoOf(TDataSetNotifyEvent*);
const TTypeInfo& TypeInfoOf(TDataChangeEvent*);

// One value of a record as the engine holds it: nothing (SQL NULL), an
// integer, a floating-point number, text, or bytes.
struct TDBValue {
    enum Kind : std::uint8_t { vNull, vInt, vFloat, vText, vBlob };
    Kind kind = vNull;
    long long i = 0;
    double f = 0;
    String s;  // vText, vBlob

    static TDBValue Int(long long v) { TDBValue r; r.kind = vInt; r.i = v; return r; }
    static TDBValue Float(double v) { TDBValue r; r.kind = vFloat; r.f = v; return r; }
    static TDBValue Text(String v) { TDBValue r; r.kind = vText; r.s = std::move(v); return r; }
    static TDBValue Blob(String v) { TDBValue r; r.kind = vBlob; r.s = std::move(v); return r; }
    bool IsNull() const { return kind == vNull; }
    bool operator==(const TDBValue& o) const;
};

// ---- fields ----

// One column of the dataset's current record. Reading a field that holds
// nothing gives empty text, 0 or False; writing needs the dataset in edit or
// insert state and a field that can be modified.
class TField : public TComponent {
    VCL_CLASS(TField)
public:
    explicit TField(TComponent* AOwner);
    ~TField() override;

    const String& FieldName() const { return FFieldName; }
    TFieldType DataType() const { return FDataType; }
    TDataSet* DataSet() const { return FDataSet; }
    // Position in the dataset's Fields, from 0.
    int Index() const { return FIndex; }
    // Declared size (characters of a string column), 0 when unknown.
    int Size() const { return FSize; }
    // The column refuses NULL.
    bool Required() const { return FRequired; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    bool IsBlob() const { return FDataType == ftMemo || FDataType == ftBlob || FDataType == ftGraphic; }
    // Neither the field nor its dataset is read-only.
    virtual bool CanModify() const;

    bool IsNull() const;
    void Clear();
    const TDBValue& Value() const;
    void SetValue(const TDBValue& v);

    // Each conversion that does not fit raises EDatabaseError naming the
    // value and the field.
    virtual String AsString() const;
    virtual void SetAsString(const String& v);
    int AsInteger() const;
    void SetAsInteger(int v) { SetAsLargeInt(v); }
    virtual long long AsLargeInt() const;
    virtual void SetAsLargeInt(long long v);
    virtual double AsFloat() const;
    virtual void SetAsFloat(double v);
    virtual bool AsBoolean() const;
    virtual void SetAsBoolean(bool v);
    // The text a control shows; the same as AsString.
    String Text() const { return AsString(); }
    void SetText(const String& v) { SetAsString(v); }
    String DisplayText() const { return AsString(); }

protected:
    // Writes a value into the current record (state and read-only checked).
    void Put(TDBValue v);
    [[noreturn]] void ConvertError(const String& value, const char* what) const;

private:
    friend class TDataSet;
    TDataSet* FDataSet = nullptr;
    String FFieldName;
    TFieldType FDataType = ftUnknown;
    int FIndex = -1;
    int FSize = 0;
    bool FRequired = false;
    bool FReadOnly = false;
};

class TStringField : public TField {
    VCL_CLASS(TStringField)
public:
    explicit TStringField(TComponent* AOwner) : TField(AOwner) {}
};

class TIntegerField : public TField {
    VCL_CLASS(TIntegerField)
public:
    explicit TIntegerField(TComponent* AOwner) : TField(AOwner) {}
    void SetAsString(const String& v) override;
};

class TLargeintField : public TIntegerField {
    VCL_CLASS(TLargeintField)
public:
    explicit TLargeintField(TComponent* AOwner) : TIntegerField(AOwner) {}
};

class TFloatField : public TField {
    VCL_CLASS(TFloatField)
public:
    explicit TFloatField(TComponent* AOwner) : TField(AOwner) {}
    String AsString() const override;
    void SetAsString(const String& v) override;
};

// Reads and writes "True" and "False"; accepts 1/0, t/f, yes/no as well.
class TBooleanField : public TField {
    VCL_CLASS(TBooleanField)
public:
    explicit TBooleanField(TComponent* AOwner) : TField(AOwner) {}
    String AsString() const override;
    void SetAsString(const String& v) override;
    void SetAsBoolean(bool v) override;
};

// A date and time as the engine spells it ("YYYY-MM-DD HH:MM:SS").
class TDateTimeField : public TField {
    VCL_CLASS(TDateTimeField)
public:
    explicit TDateTimeField(TComponent* AOwner) : TField(AOwner) {}
};

// Bytes of any length; AsString gives them unchanged.
class TBlobField : public TField {
    VCL_CLASS(TBlobField)
public:
    explicit TBlobField(TComponent* AOwner) : TField(AOwner) {}
    void SetAsString(const String& v) override;
    std::size_t BlobSize() const;
    // Raise EInOutError naming a file that cannot be read or written.
    void LoadFromFile(const String& fileName);
    void SaveToFile(const String& fileName) const;
};

// Text of any length.
class TMemoField : public TBlobField {
    VCL_CLASS(TMemoField)
public:
    explicit TMemoField(TComponent* AOwner) : TBlobField(AOwner) {}
    void SetAsString(const String& v) override;
};

// A picture's bytes, in whatever format they were stored.
class TGraphicField : public TBlobField {
    VCL_CLASS(TGraphicField)
public:
    explicit TGraphicField(TComponent* AOwner) : TBlobField(AOwner) {}
};

// The fields of a dataset, in column order.
class TFields {
public:
    int Count() const { return static_cast<int>(FList.size()); }
    TField* Fields(int index) const;  // raises EListError
    TField* operator[](int index) const { return Fields(index); }
    TField* FindField(std::string_view name) const;  // case-blind; nullptr when missing

private:
    friend class TDataSet;
    std::vector<std::unique_ptr<TField>> FList;
};

// ---- datasets ----

// A cursor over records. Open fetches nothing beyond what the first record
// needs; moving, editing and posting are the engine's (TTable).
//
// Bof is true on the first record after First or a Prior that could not
// move; Eof on the last record after Last or a Next that could not move. On
// an empty dataset both are true. Moving while editing posts the record
// first (or cancels it when nothing changed), as CheckBrowseMode does.
class TDataSet : public TComponent {
    VCL_CLASS(TDataSet)
public:
    ~TDataSet() override;

    bool Active() const { return FState != dsInactive; }
    void SetActive(bool v);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return FState; }

    void First();
    void Last();
    void Next();
    void Prior();
    // Moves by Distance records (negative: backwards); returns how far it moved.
    int MoveBy(int Distance);
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool IsEmpty() const { return Active() && FEmpty && FState != dsInsert; }
    // Counts the records (the engine asks the database: not free on a big table).
    int RecordCount() const;

    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Posts a modified record, cancels an unmodified one.
    void CheckBrowseMode();
    // Asks the links to write their pending edits into the fields.
    void UpdateRecord();
    // A field of the record being edited or inserted was changed.
    bool Modified() const { return FModified; }
    virtual bool CanModify() const;

    TFields* Fields() const { return FFields.get(); }
    int FieldCount() const { return FFields->Count(); }
    TField* FindField(std::string_view FieldName) const;
    // Raises EDatabaseError naming the field and the dataset when missing.
    TField* FieldByName(std::string_view FieldName) const;
    // The field names in field order (the list is cleared first); a closed
    // dataset asks its engine for them without opening.
    void GetFieldNames(TStrings& List) const;

    // Controls stop following the dataset until EnableControls (counted).
    void DisableControls() { ++FDisableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // The dataset's name in messages: its component name and what it shows.
    virtual String Description() const;
    [[noreturn]] void DatabaseError(const String& message) const;

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord;

protected:
    explicit TDataSet(TComponent* AOwner);
    void Loaded() override;

    // ---- what an engine-backed dataset implements ----
    // Opens the cursor and declares the fields (AddField), without moving.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    // Each puts the cursor on a record and loads it (SetRecord); false when
    // there is none, the cursor then stays where it was.
    virtual bool InternalFirst() = 0;
    virtual bool InternalLast() = 0;
    virtual bool InternalNext() = 0;
    virtual bool InternalPrior() = 0;
    virtual int InternalRecordCount() const = 0;
    // Writes the record: Changed lists the fields set since Edit or Insert.
    // Raises on failure with the database unchanged; on success the cursor
    // is on the written record, reloaded (SetRecord).
    virtual void InternalPost(bool Inserting, const std::vector<TDBValue>& Record,
                              const std::vector<bool>& Changed) = 0;
    // Deletes the current record and puts the cursor on the next one (or
    // the one before); false when none is left.
    virtual bool InternalDelete() = 0;
    virtual bool InternalCanModify() const { return true; }
    // The field names of the closed dataset (none unless the engine knows them).
    virtual std::vector<String> InternalFieldNames() const { return {}; }

    // For the engine: declares a field while opening.
    TField* AddField(const String& Name, TFieldType Type, int Size, bool Required, bool ReadOnly);
    // For the engine: the values of the record under the cursor.
    void SetRecord(std::vector<TDBValue> values);
    void SetRecord(const TDBValue* values, std::size_t count);
    const std::vector<TDBValue>& Record() const { return FRecord; }
    // Tells the data sources (and through them the links).
    void DataEvent(TDataEvent Event, std::intptr_t Info = 0);
    // After the engine moved the cursor by itself (a key lookup): leaves
    // Bof and Eof and tells the links.
    void Resync();
    void CheckActive() const;
    void Fire(const TDataSetNotifyEvent& e) { if (e) e(this); }
    bool FStreamedActive = false;

private:
    friend class TField;
    friend class TDataSource;
    void DoOpen();
    void DoClose();
    void SetState(TDataSetState v);
    void StartInsert(TDataSetNotifyEvent& before, TDataSetNotifyEvent& after);
    void FieldChanged(TField* f);
    void CheckCanModify() const;

    TDataSetState FState = dsInactive;
    std::unique_ptr<TFields> FFields;
    std::vector<TDBValue> FRecord;       // the record under the cursor, as edited
    std::vector<TDBValue> FSavedRecord;  // the record as it was before Edit or Insert
    std::vector<bool> FChanged;
    bool FModified = false;
    bool FBof = true;
    bool FEof = true;
    bool FEmpty = true;
    int FDisableCount = 0;
    std::vector<TDataSource*> FDataSources;
};

// ---- data sources ----

class TDataSource : public TComponent {
    VCL_CLASS(TDataSource)
public:
    explicit TDataSource(TComponent* AOwner);
    ~TDataSource() override;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* v);
    // Typing into a data-aware control puts a browsing dataset into edit state.
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool v) { FAutoEdit = v; }
    // A disabled source tells its links that the dataset is inactive.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    // The dataset's state, or dsInactive without a dataset or while disabled.
    TDataSetState State() const { return FState; }
    // Puts the dataset into edit state when AutoEdit allows it and it is browsing.
    void Edit();
    bool IsLinkedTo(const TDataSet* d) const { return d && d == FDataSet; }

    TNotifyEvent OnStateChange;
    TDataChangeEvent OnDataChange;
    TNotifyEvent OnUpdateData;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent Event, std::intptr_t Info);
    void NotifyState();
    void NotifyLinks(TDataEvent Event, std::intptr_t Info);

    TDataSet* FDataSet = nullptr;
    bool FAutoEdit = true;
    bool FEnabled = true;
    TDataSetState FState = dsInactive;
    std::vector<TDataLink*> FDataLinks;
};

// ---- data links ----

// Follows a data source. A descendant overrides the notifications it wants;
// by default a scroll and a layout change count as a dataset change, and the
// others do nothing.
class TDataLink : public TPersistent {
    VCL_CLASS(TDataLink)
public:
    TDataLink();
    ~TDataLink() override;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* v);
    TDataSet* DataSet() const;
    // The source is enabled and its dataset open.
    bool Active() const { return FActive; }
    // The dataset is in edit or insert state and the link is not read-only.
    bool Editing() const { return FEditing; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    // Asks the data source to start editing (when it allows automatic
    // editing); answers whether the link is editing now.
    bool Edit();
    // Writes pending edits (UpdateData), as the dataset asks before posting.
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int Distance) { (void)Distance; DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* Field) { (void)Field; }
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    void DataEvent(TDataEvent Event, std::intptr_t Info);
    void UpdateState();
    TDataSource* FDataSource = nullptr;
    bool FActive = false;
    bool FEditing = false;
    bool FReadOnly = false;
    bool FUpdating = false;
};

// Links one field of the current record to a control: the control shows the
// field (OnDataChange), starts editing through Edit, marks its own edits with
// Modified, and writes them back in OnUpdateData when the dataset posts.
class TFieldDataLink : public TDataLink {
    VCL_CLASS(TFieldDataLink)
public:
    const String& FieldName() const { return FFieldName; }
    // Raises EDatabaseError when the dataset is open and has no such field.
    void SetFieldName(const String& v);
    TField* Field() const { return FField; }
    // The control this link serves (may be null).
    TComponent* Control() const { return FControl; }
    void SetControl(TComponent* v) { FControl = v; }
    // Starts editing when the field can be modified; answers Editing.
    bool Edit();
    // The control changed the field's value on screen.
    void Modified() { FModified = true; }
    bool IsModified() const { return FModified; }
    // Forgets the control's edits and shows the field again.
    void Reset();
    // The link is not read-only and its field can be modified.
    bool CanModify() const;

    TNotifyEvent OnDataChange;
    TNotifyEvent OnEditingChange;
    TNotifyEvent OnUpdateData;
    TNotifyEvent OnActiveChange;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* Field) override;
    void UpdateData() override;

private:
    void UpdateField();
    void SetField(TField* f);
    String FFieldName;
    TField* FField = nullptr;
    TComponent* FControl = nullptr;
    bool FModified = false;
};

// Registers the database part's classes for form files; idempotent.
void RegisterDBClasses();

}  // namespace vcl
