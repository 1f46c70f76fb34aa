#pragma once
// Unit ZELTTipTrickDlg: the tip of the day. TZELTipTricks shows a window with
// one tip drawn at random from its list, an OK and a Next Tip button, two
// buttons whose meaning the application gives through events, and a
// start-up check box. Everything the application learns, it learns through
// the five events, each of which receives the tip window as sender.
#include <memory>

#include "ZELDialogs.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

// How the window's check box looks when the window opens.
class TZELCheckBoxInfo : public vcl::TPersistent {
    VCL_CLASS(TZELCheckBoxInfo)
public:
    TZELCheckBoxInfo();

    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    // The state the check box opens with; the user's answer stays in the window.
    bool Checked() const { return FChecked; }
    void SetChecked(bool v) { FChecked = v; }
    const vcl::String& Caption() const { return FCaption; }
    void SetCaption(const vcl::String& v) { FCaption = v; }

private:
    bool FVisible;
    bool FEnabled;
    bool FChecked;
    vcl::String FCaption;
};

// The tip window, filled from its embedded description. It holds no
// reference to the component: the handlers copied into it are its only way
// back, and each of them receives the window as sender.
class TTipDialog : public vcl::TForm {
    VCL_CLASS(TTipDialog)
public:
    explicit TTipDialog(vcl::TComponent* AOwner);
    ~TTipDialog() override;

    vcl::TPanel* Panel1 = nullptr;
    vcl::TPanel* Panel2 = nullptr;
    vcl::TBitBtn* BitBtn1 = nullptr;   // OK
    vcl::TBitBtn* BitBtn2 = nullptr;   // first custom button
    vcl::TBitBtn* BitBtn3 = nullptr;   // second custom button
    vcl::TBitBtn* BitBtn4 = nullptr;   // Next Tip
    vcl::TCheckBox* CheckBox1 = nullptr;
    vcl::TLabel* Label1 = nullptr;     // the tip
    vcl::TImage* Image1 = nullptr;
    vcl::TLabel* Label2 = nullptr;     // the heading
    vcl::TBevel* Bevel1 = nullptr;
    vcl::TStatusBar* StatusBar1 = nullptr;

    // OK: OnOk, then the window closes.
    void BitBtn1Click(vcl::TObject* Sender);
    // Next Tip: OnNext, then another tip drawn from the window's list.
    void BitBtn4Click(vcl::TObject* Sender);
    void BitBtn2Click(vcl::TObject* Sender);
    void BitBtn3Click(vcl::TObject* Sender);
    // After the check box's state has changed through the user.
    void CheckBox1Click(vcl::TObject* Sender);
    void FormCreate(vcl::TObject* Sender);
    void FormDestroy(vcl::TObject* Sender);

    // The tips Next Tip draws from: the copy Execute made of the component's
    // list. Null outside the window's life (before FormCreate, after FormDestroy).
    vcl::TStringList* TipList() const { return FTipList.get(); }

    // The text a tip area shows when there is no tip to draw.
    static constexpr const char* NoMoreTips = "No more Tips found";
    // The question a confirming button asks when it has no message of its own.
    static constexpr const char* DefaultConfirmation = "Are you sure?";

private:
    friend class TZELTipTricks;
    // What a button asks before it acts: with OnPress set, a press shows
    // Message (or DefaultConfirmation when it is empty) with Yes and No, and
    // No leaves the press without effect.
    struct TConfirmation {
        bool OnPress = false;
        vcl::String Message;
    };
    TConfirmation& ConfirmationOf(const vcl::TBitBtn* Button);
    // Asks the button's question, if it has one; true to go on with the press.
    bool Confirmed(const vcl::TBitBtn* Button);
    // Shows a tip drawn uniformly from the window's list.
    void ShowAnotherTip();

    std::unique_ptr<vcl::TStringList> FTipList;
    vcl::TNotifyEvent FOnNext;
    vcl::TNotifyEvent FOnOk;
    vcl::TNotifyEvent FOnCustom1;
    vcl::TNotifyEvent FOnCustom2;
    vcl::TNotifyEvent FOnCheckClick;
    // OK, Next Tip, custom 1, custom 2.
    TConfirmation FConfirm[4];
};

// The tip-of-the-day component. It stores no setting of its own and reads
// none: it does not remember which tips were shown, nor the check box's
// final state.
class TZELTipTricks : public TZELDialogComponent {
    VCL_CLASS(TZELTipTricks)
public:
    explicit TZELTipTricks(vcl::TComponent* AOwner);
    ~TZELTipTricks() override;

    // Shows the tip window modally; true once it has closed, whatever way.
    bool Execute() override;

    // The owned descriptions, filled in place by form files. Assigning
    // another object copies its values into the owned one (the component
    // keeps and frees only what it created); nullptr raises EConvertError.
    TZELCheckBoxInfo* SetupCheckbox() const { return FSetupCheckbox.get(); }
    void SetSetupCheckbox(const TZELCheckBoxInfo* Value);
    TZELButtonDetails* Custom1BitBtn() const { return FCustom1BitBtn.get(); }
    void SetCustom1BitBtn(const TZELButtonDetails* Value);
    TZELButtonDetails* Custom2BitBtn() const { return FCustom2BitBtn.get(); }
    void SetCustom2BitBtn(const TZELButtonDetails* Value);
    TZELButtonDetails* OkBitBtn() const { return FOkBitBtn.get(); }
    void SetOkBitBtn(const TZELButtonDetails* Value);
    TZELButtonDetails* NextTipBitBtn() const { return FNextTipBitBtn.get(); }
    void SetNextTipBitBtn(const TZELButtonDetails* Value);

    // Horizontal alignment of the tip text, and the tip panel's background.
    // Both only store: Execute reads them.
    vcl::TAlignment TipAlign() const { return FTipAlign; }
    void SetAlignment(vcl::TAlignment Value) { FTipAlign = Value; }
    vcl::TColor Color() const { return FColor; }
    void SetColor(vcl::TColor Value) { FColor = Value; }

    // One tip per line. setitm copies the lines of Value.
    vcl::TStrings* Tips() const { return FTips.get(); }
    void setitm(const vcl::TStrings* Value);

    // Each receives the tip window as sender.
    const vcl::TNotifyEvent& OnCustom1() const { return FOnCustom1; }
    void SetOnCustom1(vcl::TNotifyEvent v) { FOnCustom1 = std::move(v); }
    const vcl::TNotifyEvent& OnCustom2() const { return FOnCustom2; }
    void SetOnCustom2(vcl::TNotifyEvent v) { FOnCustom2 = std::move(v); }
    const vcl::TNotifyEvent& OnOk() const { return FOnOk; }
    void SetOnOk(vcl::TNotifyEvent v) { FOnOk = std::move(v); }
    const vcl::TNotifyEvent& OnNext() const { return FOnNext; }
    void SetOnNext(vcl::TNotifyEvent v) { FOnNext = std::move(v); }
    const vcl::TNotifyEvent& OnCheckClick() const { return FOnCheckClick; }
    void SetOnCheckClick(vcl::TNotifyEvent v) { FOnCheckClick = std::move(v); }

    const vcl::String& TipDlgCaption() const { return FTipDlgCaption; }
    void SetTipDlgCaption(const vcl::String& v) { FTipDlgCaption = v; }
    // The heading over the tip.
    const vcl::String& DidYouKnow() const { return FDidYouKnow; }
    void SetDidYouKnow(const vcl::String& v) { FDidYouKnow = v; }
    // The font of the whole window; assigning copies the font's settings.
    vcl::TFont* Fonts() const { return FFonts.get(); }
    void SetFonts(const vcl::TFont* Value) { FFonts->Assign(Value); }

private:
    std::unique_ptr<TZELCheckBoxInfo> FSetupCheckbox;
    vcl::TColor FColor;
    vcl::TAlignment FTipAlign;
    std::unique_ptr<TZELButtonDetails> FCustom1BitBtn;
    std::unique_ptr<TZELButtonDetails> FCustom2BitBtn;
    std::unique_ptr<TZELButtonDetails> FOkBitBtn;
    std::unique_ptr<TZELButtonDetails> FNextTipBitBtn;
    std::unique_ptr<vcl::TStringList> FTips;
    vcl::TNotifyEvent FOnCheckClick;
    vcl::TNotifyEvent FOnCustom1;
    vcl::TNotifyEvent FOnCustom2;
    vcl::TNotifyEvent FOnOk;
    vcl::TNotifyEvent FOnNext;
    vcl::String FDidYouKnow;
    std::unique_ptr<vcl::TFont> FFonts;
    vcl::String FTipDlgCaption;
};

namespace ZELTTipTrickDlg {

// The live tip window while a tip component's Execute runs, else nullptr.
extern TTipDialog* Tipform;

}  // namespace ZELTTipTrickDlg
