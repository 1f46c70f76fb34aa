#pragma once
// Standard controls: edits, labels, check boxes, memos and push buttons.

#include "vcl/Forms.h"

namespace vcl {

// A control's own border: none or a single line. The values are the first
// two of TFormBorderStyle, so form files spell them bsNone and bsSingle.
using TBorderStyle = TFormBorderStyle;
const TTypeInfo& BorderStyleTypeInfo();  // "TBorderStyle": bsNone, bsSingle

enum TEditCharCase : std::uint8_t { ecNormal, ecUpperCase, ecLowerCase };
const TTypeInfo& TypeInfoOf(TEditCharCase*);
enum TScrollStyle : std::uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
const TTypeInfo& TypeInfoOf(TScrollStyle*);
enum TTextLayout : std::uint8_t { tlTop, tlCenter, tlBottom };
const TTypeInfo& TypeInfoOf(TTextLayout*);
enum TCheckBoxState : std::uint8_t { cbUnchecked, cbChecked, cbGrayed };
const TTypeInfo& TypeInfoOf(TCheckBoxState*);

// The side a check box puts its caption on: the first two TAlignment values.
using TLeftRight = TAlignment;
const TTypeInfo& LeftRightTypeInfo();  // "TLeftRight": taLeftJustify, taRightJustify

// ---- edits ----

// A single-line edit (a QLineEdit).
class TCustomEdit : public TWinControl {
    VCL_CLASS(TCustomEdit)
public:
    explicit TCustomEdit(TComponent* AOwner);
    ~TCustomEdit() override;

    // #0 shows the text itself; any other character is shown once for
    // every character of the text.
    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char v);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    // The most characters the user can enter; 0 for no limit. Text longer
    // than the limit is cut to it, also when set from code.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int v);
    // Selects the whole text when the edit gets the focus from the keyboard.
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool v);
    // Converts typed and assigned text to upper or lower case.
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase v);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v);
    // True once the user changed the text; assigning Text clears it.
    bool Modified() const;
    void SetModified(bool v);

    void Clear() { SetText(String()); }
    void SelectAll();
    String SelText() const;

    // After every change of the text, by the user or by code (not while the
    // edit is read from a form file).
    TNotifyEvent OnChange;

protected:
    String GetText() const override;
    void DoSetText(const String& v) override;
    bool TextNamesControl() const override { return false; }
    virtual void Change();
    bool IsTextStored() const { return !GetText().empty(); }

private:
    char FPasswordChar = '\0';
    bool FReadOnly = false;
    int FMaxLength = 0;
    bool FAutoSelect = true;
    TEditCharCase FCharCase = ecNormal;
    TBorderStyle FBorderStyle = bsSingle;
};

class TEdit : public TCustomEdit {
    VCL_CLASS(TEdit)
public:
    explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

// ---- labels ----

// Static text (a QLabel). A character after '&' is the access key: with a
// FocusControl, Alt and that key focus the control.
class TCustomLabel : public TGraphicControl {
    VCL_CLASS(TCustomLabel)
public:
    explicit TCustomLabel(TComponent* AOwner);
    ~TCustomLabel() override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    // Sizes the label to its text: the width and height of the text, or
    // with WordWrap the height for the label's width. A right-justified
    // label keeps its right edge.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    // The control the access key focuses; cleared when that control goes.
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* v);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout v);
    // Whether '&' marks the access key ("&&" shows one '&') or shows as is.
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool v);
    // A transparent label paints no background, so what lies under it shows.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v);

protected:
    String GetText() const override { return FCaption; }
    void DoSetText(const String& v) override;
    void AdjustSize() override;
    void FontChanged() override;
    void ColorChanged() override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool IsCaptionStored() const { return !FCaption.empty(); }

private:
    void UpdateText();
    void UpdateAlignment();
    String FCaption;
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = true;
    TWinControl* FFocusControl = nullptr;
    TTextLayout FLayout = tlTop;
    bool FShowAccelChar = true;
    bool FTransparent = false;
    bool FWordWrap = false;
    String FSizedFor;  // what the size was last measured for
};

class TLabel : public TCustomLabel {
    VCL_CLASS(TLabel)
public:
    explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

// ---- check boxes ----

// A check box (a QCheckBox). OnClick fires after the state changed through
// the user or Click(), never when Checked or State are set from code.
class TCustomCheckBox : public TWinControl {
    VCL_CLASS(TCustomCheckBox)
public:
    explicit TCustomCheckBox(TComponent* AOwner);
    ~TCustomCheckBox() override;

    TLeftRight Alignment() const { return FAlignment; }
    void SetAlignment(TLeftRight v);
    // Lets the user's clicks pass through cbGrayed (unchecked, grayed,
    // checked); code may set cbGrayed either way.
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool v);
    bool Checked() const { return State() == cbChecked; }
    void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const;
    void SetState(TCheckBoxState v);

    // Toggles the state as a click of the user does, then fires OnClick.
    void Click() override;

protected:
    String GetText() const override;
    void DoSetText(const String& v) override;
    bool IsCaptionStored() const { return !GetText().empty(); }

private:
    TLeftRight FAlignment = taRightJustify;
    bool FAllowGrayed = false;
};

class TCheckBox : public TCustomCheckBox {
    VCL_CLASS(TCheckBox)
public:
    explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
};

// ---- memos ----

class TCustomMemo;

// The lines of a memo: a live view of its text. Line breaks are LF.
class TMemoStrings : public TStrings {
    VCL_CLASS(TMemoStrings)
public:
    explicit TMemoStrings(TCustomMemo* memo) : FMemo(memo) {}
    // A trailing line break does not start another line.
    int Count() const override;
    String Get(int index) const override;
    void Put(int index, const String& s) override;
    void Insert(int index, const String& s) override;
    void Delete(int index) override;
    void Clear() override;
    void SetText(String text) override;
    // Changes between BeginUpdate and EndUpdate fire the memo's OnChange once.
    void BeginUpdate() override { ++FUpdateCount; }
    void EndUpdate() override;

private:
    friend class TCustomMemo;
    TCustomMemo* FMemo;
    int FUpdateCount = 0;
    bool FChanged = false;
};

// A multi-line plain-text editor (a QPlainTextEdit).
class TCustomMemo : public TWinControl {
    VCL_CLASS(TCustomMemo)
public:
    explicit TCustomMemo(TComponent* AOwner);
    ~TCustomMemo() override;

    TStrings* Lines() const { return FLines.get(); }
    void SetLines(const TStrings* v) { FLines->Assign(v); }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    // Wraps long lines at the memo's width (no horizontal scrolling).
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle v);
    // Enter starts a new line; without it Enter goes to the form's default
    // button and is otherwise dropped.
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool v) { FWantReturns = v; }
    // Tab types a tab character instead of moving the focus.
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool v);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v);
    bool Modified() const;
    void SetModified(bool v);
    void Clear() { SetText(String()); }

    bool WantsReturns() const override { return FWantReturns; }
    bool DoKeyPress(char& Key) override;

    // After every change of the text, by the user or by code.
    TNotifyEvent OnChange;

protected:
    // For editors built on a subclass of QPlainTextEdit.
    TCustomMemo(TComponent* AOwner, QWidget* widget);
    // The text with LF line breaks (CR LF and CR become LF when set).
    String GetText() const override;
    void DoSetText(const String& v) override;
    bool TextNamesControl() const override { return false; }
    virtual void Change();

private:
    friend class TMemoStrings;
    std::unique_ptr<TMemoStrings> FLines;
    bool FReadOnly = false;
    bool FWordWrap = true;
    TScrollStyle FScrollBars = ssNone;
    bool FWantReturns = true;
    bool FWantTabs = false;
    TBorderStyle FBorderStyle = bsSingle;
};

class TMemo : public TCustomMemo {
    VCL_CLASS(TMemo)
public:
    explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};

// ---- push buttons ----

// A push button (a QPushButton). A click sets the form's ModalResult to the
// button's (which ends a modal loop) and then fires OnClick. Enter clicks a
// focused button, or else the enabled, showing Default button; Escape
// clicks the enabled, showing Cancel button.
class TButton : public TWinControl {
    VCL_CLASS(TButton)
public:
    explicit TButton(TComponent* AOwner);
    ~TButton() override;

    bool Default() const { return FDefault; }
    void SetDefault(bool v);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool v) { FCancel = v; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult v) { FModalResult = v; }

    void Click() override;
    bool DialogKey(unsigned short Key) override;

protected:
    // For buttons built on a subclass of QPushButton.
    TButton(TComponent* AOwner, QWidget* widget);
    String GetText() const override;
    void DoSetText(const String& v) override;
    bool IsCaptionStored() const { return !GetText().empty(); }

private:
    bool FDefault = false;
    bool FCancel = false;
    TModalResult FModalResult = mrNone;
};

void RegisterStdCtrlsClasses();

}  // namespace vcl
