#pragma once
// Common controls: the status bar and the rich-text editor.

#include <cstdint>
#include <memory>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/StdCtrls.h"

namespace vcl {

class TStatusBar;
class TRichEdit;

// ---- status bar ----

// One field of a status bar, left to right; the last one takes the rest of
// the bar's width.
class TStatusPanel : public TPersistent {
    VCL_CLASS(TStatusPanel)
public:
    explicit TStatusPanel(TStatusBar* Bar) : FBar(Bar) {}
    const String& Text() const { return FText; }
    void SetText(const String& v);
    int Width() const { return FWidth; }
    void SetWidth(int v);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    int Index() const;
    void Assign(const TPersistent* Source) override;

private:
    TStatusBar* FBar;
    String FText;
    int FWidth = 50;
    TAlignment FAlignment = taLeftJustify;
};

class TStatusPanels : public TPersistent {
    VCL_CLASS(TStatusPanels)
public:
    explicit TStatusPanels(TStatusBar* Bar) : FBar(Bar) {}
    ~TStatusPanels() override;
    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises EListError for an index out of range.
    TStatusPanel* Items(int Index) const;
    TStatusPanel* operator[](int Index) const { return Items(Index); }
    TStatusPanel* Add();
    TStatusPanel* Insert(int Index);
    void Delete(int Index);
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    void Assign(const TPersistent* Source) override;

private:
    friend class TStatusPanel;
    void Changed();
    TStatusBar* FBar;
    std::vector<std::unique_ptr<TStatusPanel>> FItems;
    int FUpdateCount = 0;
};

// A bar of text fields, aligned to the bottom of its parent by default.
// SimplePanel shows SimpleText across the whole bar instead of the panels.
class TStatusBar : public TWinControl {
    VCL_CLASS(TStatusBar)
public:
    explicit TStatusBar(TComponent* AOwner);
    ~TStatusBar() override;

    TStatusPanels* Panels() const { return FPanels.get(); }
    void SetPanels(const TStatusPanels* v) { FPanels->Assign(v); }
    bool SimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool v);
    const String& SimpleText() const { return FSimpleText; }
    void SetSimpleText(const String& v);
    bool SizeGrip() const { return FSizeGrip; }
    void SetSizeGrip(bool v);

    // The text a panel shows now (the simple text while SimplePanel).
    String PanelText(int Index) const;

protected:
    void FontChanged() override;

private:
    friend class TStatusPanels;
    friend class TStatusPanel;
    struct Impl;
    void UpdatePanels();
    bool IsSimpleTextStored() const { return !FSimpleText.empty(); }
    std::unique_ptr<Impl> FImpl;
    std::unique_ptr<TStatusPanels> FPanels;
    bool FSimplePanel = false;
    String FSimpleText;
    bool FSizeGrip = true;
};

// ---- rich edit ----

// The editor's lines as a string list, read and written in place in the
// editor's text: a final line break ends the last line and adds no empty
// one. Count and Get work on the lines without copying the text; Text and
// SetText move the whole text in one go.
class TRichEditStrings : public TStrings {
    VCL_CLASS(TRichEditStrings)
public:
    explicit TRichEditStrings(TRichEdit* Edit) : FEdit(Edit) {}
    int Count() const override;
    String Get(int index) const override;
    void Put(int index, const String& s) override;
    void Insert(int index, const String& s) override;
    void Delete(int index) override;
    void Clear() override;
    String Text() const override;
    void SetText(String text) override;
    void Assign(const TPersistent* Source) override;
    void BeginUpdate() override;
    void EndUpdate() override;

private:
    TRichEdit* FEdit;
    int FUpdateCount = 0;
};

// A multi-line plain-text editor with selection, undo and redo, the
// clipboard and tabs, built for texts of hundreds of megabytes: its widget
// keeps the text as UTF-8 in chunks of lines and lays out only what it
// shows. Text is bytes: UTF-8 shows as characters, a byte that is not
// UTF-8 as an escape (\xE9), and every byte is given back as it came in.
// Rich-text formatting is not kept: files are read and written as plain text.
// Ctrl+F opens a find bar at its foot, Ctrl+G one that goes to a line.
class TRichEdit : public TWinControl {
    VCL_CLASS(TRichEdit)
public:
    explicit TRichEdit(TComponent* AOwner);
    ~TRichEdit() override;

    TStrings* Lines() const { return FLines.get(); }
    void SetLines(const TStrings* v) { FLines->Assign(v); }

    bool PlainText() const { return FPlainText; }
    void SetPlainText(bool v) { FPlainText = v; }
    // True: lines wrap at the editor's width; false: they run on, with a
    // horizontal scroll bar where ScrollBars offers one.
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle v);
    // False: the scroll bars of ScrollBars are always shown, disabled while
    // there is nothing to scroll.
    bool HideScrollBars() const { return FHideScrollBars; }
    void SetHideScrollBars(bool v);
    // True: the selection is not shown while the editor has no focus.
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool v);
    // True: Tab inserts a tab character instead of moving the focus.
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool v);
    // True: Enter starts a new line; false: Enter is the form's (Ctrl+Enter still breaks the line).
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool v);
    bool WantsReturns() const override { return FWantReturns; }
    // The user cannot change the text; it can still be selected and copied.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);

    // The whole text in one go: the fast path for large texts. Line breaks
    // come back as LF; CR LF and CR are taken as line breaks.
    String TextBytes() const;
    void SetTextBytes(String text);
    // A text whose line breaks are LF already, with a tag of the caller's
    // for each LF, which edits and undo carry along with it (a new line
    // break is tagged 0); BreakTags gives them back, empty while all are 0.
    void SetTextBytes(String text, std::vector<std::uint8_t> BreakTags);
    const std::vector<std::uint8_t>& BreakTags() const;
    void Clear();

    // Where the caret is: Y the line, X the characters before it in its
    // line (a byte that is not UTF-8 counts as one), both from 0.
    TPoint CaretPos() const;

    // Selection, in bytes of the text as TextBytes gives it.
    int SelStart() const;
    void SetSelStart(int v);
    int SelLength() const;
    void SetSelLength(int v);
    String SelText() const;
    void SetSelText(const String& v);
    void SelectAll();
    void ClearSelection();

    bool Modified() const;
    void SetModified(bool v);
    bool CanUndo() const;
    bool CanRedo() const;
    void Undo();
    void Redo();
    void ClearUndo();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();

    TNotifyEvent OnChange;
    // The caret or the selection moved, by the user or by code.
    TNotifyEvent OnSelectionChange;

protected:
    String GetText() const override;
    void DoSetText(const String& v) override;
    bool TextNamesControl() const override { return false; }
    void FontChanged() override;
    void ColorChanged() override;
    void Loaded() override;

private:
    friend class TRichEditStrings;
    friend struct RichEditAccess;
    void ApplyScrollBars();
    void ApplySelectionPalette();
    std::unique_ptr<TRichEditStrings> FLines;
    bool FPlainText = false;
    bool FWordWrap = true;
    TScrollStyle FScrollBars = ssNone;
    bool FHideScrollBars = true;
    bool FHideSelection = true;
    bool FWantTabs = false;
    bool FWantReturns = true;
    bool FReadOnly = false;
    int FChangeLock = 0;   // Lines.BeginUpdate: one OnChange at the end
    bool FChangePending = false;
};

void RegisterComCtrlsClasses();

}  // namespace vcl
