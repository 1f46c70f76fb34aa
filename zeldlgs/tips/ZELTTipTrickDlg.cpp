#include "ZELTTipTrickDlg.h"

#include "vcl/Dialogs.h"

// Registers the package's embedded window descriptions (generated at build time).
void ZELRegisterResources();

namespace ZELTTipTrickDlg {

TTipDialog* Tipform = nullptr;

}  // namespace ZELTTipTrickDlg

using ZELTTipTrickDlg::Tipform;

// ---- TZELCheckBoxInfo ----

const vcl::TClassInfo& TZELCheckBoxInfo::ClassInfo() {
    // No declared defaults: every value is written.
    static const auto info = vcl::describe<TZELCheckBoxInfo, vcl::TPersistent>("TZELCheckBoxInfo")
        .prop("Visible", &TZELCheckBoxInfo::FVisible)
        .prop("Enabled", &TZELCheckBoxInfo::FEnabled)
        .prop("Checked", &TZELCheckBoxInfo::FChecked)
        .prop("Caption", &TZELCheckBoxInfo::FCaption)
        .build();
    return info;
}

TZELCheckBoxInfo::TZELCheckBoxInfo()
    : FVisible(true), FEnabled(true), FChecked(true), FCaption("Show Tips At Startup") {}

// ---- TTipDialog ----

const vcl::TClassInfo& TTipDialog::ClassInfo() {
    static const auto info = vcl::describe<TTipDialog, vcl::TForm>("TTipDialog").build();
    return info;
}

TTipDialog::TTipDialog(vcl::TComponent* AOwner) : TForm(AOwner) {
    ZELRegisterResources();
    using Handler = void(vcl::TObject*);
    RegisterHandler<Handler>("BitBtn1Click", [this](vcl::TObject* s) { BitBtn1Click(s); });
    RegisterHandler<Handler>("BitBtn4Click", [this](vcl::TObject* s) { BitBtn4Click(s); });
    RegisterHandler<Handler>("BitBtn2Click", [this](vcl::TObject* s) { BitBtn2Click(s); });
    RegisterHandler<Handler>("BitBtn3Click", [this](vcl::TObject* s) { BitBtn3Click(s); });
    RegisterHandler<Handler>("CheckBox1Click", [this](vcl::TObject* s) { CheckBox1Click(s); });
    RegisterHandler<Handler>("FormCreate", [this](vcl::TObject* s) { FormCreate(s); });
    RegisterHandler<Handler>("FormDestroy", [this](vcl::TObject* s) { FormDestroy(s); });
    // The description names the window TipDialog. A second live window of
    // the same owner (a tip component run from another one's handler) is
    // read outside the owner and joins it as TipDialog_1, and so on.
    if (AOwner) AOwner->RemoveComponent(this);
    vcl::InitInheritedComponent(this, "TTipDialog");
    if (AOwner) {
        const vcl::String designed = Name();
        for (int i = 1; AOwner->FindComponent(Name()); ++i) SetName(designed + "_" + std::to_string(i));
        AOwner->InsertComponent(this);
    }
    Panel1 = vcl::BindField<vcl::TPanel>(this, "Panel1");
    Panel2 = vcl::BindField<vcl::TPanel>(this, "Panel2");
    BitBtn1 = vcl::BindField<vcl::TBitBtn>(this, "BitBtn1");
    BitBtn2 = vcl::BindField<vcl::TBitBtn>(this, "BitBtn2");
    BitBtn3 = vcl::BindField<vcl::TBitBtn>(this, "BitBtn3");
    BitBtn4 = vcl::BindField<vcl::TBitBtn>(this, "BitBtn4");
    CheckBox1 = vcl::BindField<vcl::TCheckBox>(this, "CheckBox1");
    Label1 = vcl::BindField<vcl::TLabel>(this, "Label1");
    Image1 = vcl::BindField<vcl::TImage>(this, "Image1");
    Label2 = vcl::BindField<vcl::TLabel>(this, "Label2");
    Bevel1 = vcl::BindField<vcl::TBevel>(this, "Bevel1");
    StatusBar1 = vcl::BindField<vcl::TStatusBar>(this, "StatusBar1");
    // For a screen reader: the panel's designed caption is its component
    // name, hidden behind what it holds, and no name to hear; the picture is
    // called by what it shows.
    Panel1->SetAccessibleName("");
    Image1->SetAccessibleName("Light bulb");
}

TTipDialog::~TTipDialog() {
    // OnDestroy (FormDestroy) runs here, while the window's own fields exist;
    // the form's destructor would call it only after they are gone.
    Destroying();
    if (OnDestroy) vcl::CallGuarded(this, [this] { OnDestroy(this); });
    OnDestroy = nullptr;
}

void TTipDialog::FormCreate(vcl::TObject*) { FTipList = std::make_unique<vcl::TStringList>(); }

void TTipDialog::FormDestroy(vcl::TObject*) { FTipList.reset(); }

TTipDialog::TConfirmation& TTipDialog::ConfirmationOf(const vcl::TBitBtn* Button) {
    if (Button == BitBtn1) return FConfirm[0];
    if (Button == BitBtn4) return FConfirm[1];
    if (Button == BitBtn2) return FConfirm[2];
    if (Button == BitBtn3) return FConfirm[3];
    throw vcl::EInvalidOperation("not a button of the tip window");
}

bool TTipDialog::Confirmed(const vcl::TBitBtn* Button) {
    const TConfirmation& c = ConfirmationOf(Button);
    if (!c.OnPress) return true;
    const vcl::String& question = c.Message.empty() ? vcl::String(DefaultConfirmation) : c.Message;
    return vcl::MessageDlg(question, vcl::mtConfirmation, vcl::TMsgDlgButtons{vcl::mbYes, vcl::mbNo}) == vcl::mrYes;
}

namespace {

// The tip in the window, and as the window's description, which a screen
// reader reads out when the window opens.
void ShowTip(TTipDialog* w, const vcl::String& text) {
    w->Label1->SetCaption(text);
    w->SetAccessibleDescription(text);
}

}  // namespace

void TTipDialog::ShowAnotherTip() {
    // Every draw is independent and uniform over the whole list: nothing is
    // removed and nothing remembers the tip shown before.
    const int count = FTipList ? FTipList->Count() : 0;
    if (count < 1) {
        ShowTip(this, NoMoreTips);
        return;
    }
    ShowTip(this, FTipList->Lines()[static_cast<std::size_t>(vcl::RandInt(count))]);
}

void TTipDialog::BitBtn1Click(vcl::TObject*) {
    if (!Confirmed(BitBtn1)) return;
    if (FOnOk) FOnOk(this);
    Close();
}

void TTipDialog::BitBtn4Click(vcl::TObject*) {
    if (!Confirmed(BitBtn4)) return;
    if (FOnNext) FOnNext(this);
    ShowAnotherTip();
}

void TTipDialog::BitBtn2Click(vcl::TObject*) {
    if (!Confirmed(BitBtn2)) return;
    if (FOnCustom1) FOnCustom1(this);
}

void TTipDialog::BitBtn3Click(vcl::TObject*) {
    if (!Confirmed(BitBtn3)) return;
    if (FOnCustom2) FOnCustom2(this);
}

void TTipDialog::CheckBox1Click(vcl::TObject*) {
    if (FOnCheckClick) FOnCheckClick(this);
}

// ---- TZELTipTricks ----

const vcl::TClassInfo& TZELTipTricks::ClassInfo() {
    static const auto info = vcl::describe<TZELTipTricks, TZELDialogComponent>("TZELTipTricks")
        .prop("SetupCheckbox", &TZELTipTricks::SetupCheckbox, &TZELTipTricks::SetSetupCheckbox)
        .prop("Custom1BitBtn", &TZELTipTricks::Custom1BitBtn, &TZELTipTricks::SetCustom1BitBtn)
        .prop("Custom2BitBtn", &TZELTipTricks::Custom2BitBtn, &TZELTipTricks::SetCustom2BitBtn)
        .prop("TipAlign", &TZELTipTricks::TipAlign, &TZELTipTricks::SetAlignment).def(vcl::taCenter)
        .prop("Color", &TZELTipTricks::Color, &TZELTipTricks::SetColor).type(vcl::TColorTypeInfo()).def(vcl::clWhite)
        .prop("OkBitBtn", &TZELTipTricks::OkBitBtn, &TZELTipTricks::SetOkBitBtn)
        .prop("NextTipBitBtn", &TZELTipTricks::NextTipBitBtn, &TZELTipTricks::SetNextTipBitBtn)
        .prop("Tips", &TZELTipTricks::Tips, &TZELTipTricks::setitm)
        .event("OnCustom1", &TZELTipTricks::FOnCustom1)
        .event("OnCustom2", &TZELTipTricks::FOnCustom2)
        .event("OnOk", &TZELTipTricks::FOnOk)
        .event("OnNext", &TZELTipTricks::FOnNext)
        .event("OnCheckClick", &TZELTipTricks::FOnCheckClick)
        .prop("TipDlgCaption", &TZELTipTricks::FTipDlgCaption)
        .prop("DidYouKnow", &TZELTipTricks::FDidYouKnow)
        .prop("Fonts", &TZELTipTricks::Fonts, &TZELTipTricks::SetFonts)
        .build();
    return info;
}

namespace {

// The descriptions are bound to the component itself, so their setters
// store values and reach no button.
std::unique_ptr<TZELButtonDetails> NewDetails(TZELTipTricks* owner) {
    return std::make_unique<TZELButtonDetails>(static_cast<vcl::TObject*>(owner));
}

void CopyDetails(TZELButtonDetails& To, const TZELButtonDetails* From) {
    if (!From) throw vcl::EConvertError("Cannot assign a nil to a TZELButtonDetails");
    if (From == &To) return;
    To.Setglyph(From->Glyph());
    To.SetVisible(From->Visible());
    To.SetEnabled(From->Enabled());
    To.SetConfirmOnPress(From->ConfirmOnPress());
    To.SetConfirmMessage(From->ConfirmMessage());
    To.SetCaption(From->Caption());
    To.SetHint(From->Hint());
    To.SetSHint(From->ShowHint());
}

}  // namespace

TZELTipTricks::TZELTipTricks(vcl::TComponent* AOwner)
    : TZELDialogComponent(AOwner),
      FSetupCheckbox(std::make_unique<TZELCheckBoxInfo>()),
      FColor(vcl::clWhite),
      FTipAlign(vcl::taCenter),
      FCustom1BitBtn(NewDetails(this)),
      FCustom2BitBtn(NewDetails(this)),
      FOkBitBtn(NewDetails(this)),
      FNextTipBitBtn(NewDetails(this)),
      FTips(std::make_unique<vcl::TStringList>()),
      FDidYouKnow("Did You Know ... ?"),
      FFonts(std::make_unique<vcl::TFont>()) {
    FOkBitBtn->SetCaption("Ok");
    FNextTipBitBtn->SetCaption("Next Tip");
    FFonts->SetSize(8);
}

TZELTipTricks::~TZELTipTricks() {
    FSetupCheckbox.reset();
    FCustom1BitBtn.reset();
    FCustom2BitBtn.reset();
    FOkBitBtn.reset();
    FNextTipBitBtn.reset();
    FTips.reset();
    FFonts.reset();
}

void TZELTipTricks::SetSetupCheckbox(const TZELCheckBoxInfo* Value) {
    if (!Value) throw vcl::EConvertError("Cannot assign a nil to a TZELCheckBoxInfo");
    FSetupCheckbox->SetVisible(Value->Visible());
    FSetupCheckbox->SetEnabled(Value->Enabled());
    FSetupCheckbox->SetChecked(Value->Checked());
    FSetupCheckbox->SetCaption(Value->Caption());
}

void TZELTipTricks::SetCustom1BitBtn(const TZELButtonDetails* Value) { CopyDetails(*FCustom1BitBtn, Value); }
void TZELTipTricks::SetCustom2BitBtn(const TZELButtonDetails* Value) { CopyDetails(*FCustom2BitBtn, Value); }
void TZELTipTricks::SetOkBitBtn(const TZELButtonDetails* Value) { CopyDetails(*FOkBitBtn, Value); }
void TZELTipTricks::SetNextTipBitBtn(const TZELButtonDetails* Value) { CopyDetails(*FNextTipBitBtn, Value); }

void TZELTipTricks::setitm(const vcl::TStrings* Value) { FTips->Assign(Value); }

bool TZELTipTricks::Execute() {
    // A tip component run from another one's handlers takes the unit's
    // window reference for the time of its own window and gives it back after.
    struct Restore {
        TTipDialog* previous;
        ~Restore() { Tipform = previous; }
    };
    Restore restore{Tipform};
    // Freed on every way out, before Tipform is given back.
    std::unique_ptr<TTipDialog> form(new TTipDialog(vcl::Application));
    Tipform = form.get();

    form->SetFont(FFonts.get());
    form->Label2->SetCaption(FDidYouKnow);
    form->SetCaption(FTipDlgCaption);
    form->Label1->SetAlignment(FTipAlign);
    form->Panel2->SetColor(FColor);

    auto button = [&form](vcl::TBitBtn* b, const TZELButtonDetails& d) {
        b->SetCaption(d.Caption());
        b->SetGlyph(d.Glyph());
        b->SetVisible(d.Visible());
        b->SetEnabled(d.Enabled());
        b->SetHint(d.Hint());
        b->SetShowHint(d.ShowHint());
        form->ConfirmationOf(b) = {d.ConfirmOnPress(), d.ConfirmMessage()};
    };
    button(form->BitBtn2, *FCustom1BitBtn);
    button(form->BitBtn1, *FOkBitBtn);
    button(form->BitBtn4, *FNextTipBitBtn);
    button(form->BitBtn3, *FCustom2BitBtn);

    form->CheckBox1->SetEnabled(FSetupCheckbox->Enabled());
    form->CheckBox1->SetVisible(FSetupCheckbox->Visible());
    form->CheckBox1->SetChecked(FSetupCheckbox->Checked());
    form->CheckBox1->SetCaption(FSetupCheckbox->Caption());

    form->Label1->SetWordWrap(true);

    // After the check box is set up, so its initial state reaches no handler.
    form->FOnOk = FOnOk;
    form->FOnNext = FOnNext;
    form->FOnCustom1 = FOnCustom1;
    form->FOnCustom2 = FOnCustom2;
    form->FOnCheckClick = FOnCheckClick;

    // The first tip comes from the component's own list; the window's copy,
    // the only pass over the list, serves Next Tip.
    const std::vector<vcl::String>& tips = FTips->Lines();
    const int count = static_cast<int>(tips.size());
    if (count < 1) ShowTip(form.get(), TTipDialog::NoMoreTips);
    else ShowTip(form.get(), tips[static_cast<std::size_t>(vcl::RandInt(count))]);
    form->FTipList->SetFromVector(tips);

    TZELDialogComponent::Execute();
    form->ShowModal();
    return true;
}
