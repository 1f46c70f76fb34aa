#pragma once
// Graphics objects: colours, fonts, pens and brushes, bitmaps, icons,
// pictures and the canvas that draws on bitmaps, printers and controls.

#include <memory>
#include <string_view>

#include "vcl/TypInfo.h"
#include "win/WinGDI.h"

namespace vcl {

// ---- colours: $00BBGGRR, or a system colour with the top bit set ----

using TColor = std::int32_t;
const TTypeInfo& TColorTypeInfo();  // "TColor": an integer spelt clXxx in form files

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

// The RGB value of a colour; system colours come from the desktop's palette.
TColor ColorToRGB(TColor color);
// "clRed" for a named colour, "$00AABBCC" otherwise.
String ColorToString(TColor color);
// Accepts a colour name or a number ($hex or decimal); raises EConvertError.
TColor StringToColor(const String& s);

// ---- fonts ----

enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;
const TTypeInfo& TypeInfoOf(TFontStyle*);
const TTypeInfo& TypeInfoOf(TFontStyles*);
enum TFontPitch : std::uint8_t { fpDefault, fpVariable, fpFixed };
const TTypeInfo& TypeInfoOf(TFontPitch*);

class TFont : public TPersistent {
    VCL_CLASS(TFont)
public:
    TFont();
    ~TFont() override;

    const String& Name() const { return FName; }
    void SetName(const String& v);
    // Size in points; Height in pixels, negative for the character height
    // (Height = -Size * PixelsPerInch / 72).
    int Size() const;
    void SetSize(int v);
    int Height() const { return FHeight; }
    void SetHeight(int v);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch v);
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int v) { FPixelsPerInch = v; }

    void Assign(const TPersistent* Source) override;
    bool operator==(const TFont& o) const;

    TNotifyEvent OnChange;

private:
    void Changed();
    String FName = "MS Sans Serif";
    int FHeight = -11;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    TFontPitch FPitch = fpDefault;
    int FPixelsPerInch = 96;
};

// ---- pens and brushes ----

enum TPenStyle : std::uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
const TTypeInfo& TypeInfoOf(TPenStyle*);
enum TBrushStyle : std::uint8_t { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
const TTypeInfo& TypeInfoOf(TBrushStyle*);

class TPen : public TPersistent {
    VCL_CLASS(TPen)
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { FColor = v; Changed(); }
    int Width() const { return FWidth; }
    void SetWidth(int v) { FWidth = v; Changed(); }
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle v) { FStyle = v; Changed(); }
    void Assign(const TPersistent* Source) override;
    TNotifyEvent OnChange;

private:
    void Changed() { if (OnChange) OnChange(this); }
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
};

class TBrush : public TPersistent {
    VCL_CLASS(TBrush)
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { FColor = v; Changed(); }
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle v) { FStyle = v; Changed(); }
    void Assign(const TPersistent* Source) override;
    TNotifyEvent OnChange;

private:
    void Changed() { if (OnChange) OnChange(this); }
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};
inline TRect Rect(int l, int t, int r, int b) { return TRect{l, t, r, b}; }
inline TPoint Point(int x, int y) { return TPoint{x, y}; }

class TGraphic;

// Draws on whatever its owner binds it to: a bitmap, a printer page, a
// control while it paints. Drawing without a surface raises EInvalidOperation
// "Canvas does not allow drawing"; a bitmap's canvas takes its surface back
// after Dormant. Text needs the application object (its font database).
class TCanvas : public TPersistent {
    VCL_CLASS(TCanvas)
public:
    TCanvas();
    ~TCanvas() override;

    TFont* Font() const { return FFont.get(); }
    void SetFont(const TFont* f) { FFont->Assign(f); }
    TPen* Pen() const { return FPen.get(); }
    TBrush* Brush() const { return FBrush.get(); }

    void TextOut(int x, int y, const String& text);
    void TextRect(const TRect& r, int x, int y, const String& text);
    int TextWidth(const String& text) const;
    int TextHeight(const String& text) const;
    void FillRect(const TRect& r);
    void FrameRect(const TRect& r);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Ellipse(int x1, int y1, int x2, int y2);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    TPoint PenPos() const { return FPenPos; }
    void Draw(int x, int y, const TGraphic* graphic);
    void StretchDraw(const TRect& r, const TGraphic* graphic);
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor c);
    // The size of the surface in pixels (0 x 0 without one).
    TRect ClipRect() const;
    bool HandleAllocated() const;
    // The device context the canvas draws on, nullptr without one. Setting
    // one (a paint hook's HDC) makes the canvas draw through it; the context
    // stays its owner's, so freeing the canvas leaves it alone. nullptr or a
    // handle that is no live context unbinds the canvas.
    win::HDC Handle() const;
    void SetHandle(win::HDC Value);

    // After each drawing operation (a bitmap passes it on as its OnChange).
    TNotifyEvent OnChange;

    struct Impl;
    Impl* GetImpl() const { return FImpl.get(); }

private:
    std::unique_ptr<Impl> FImpl;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    TPoint FPenPos;
};

// ---- graphics: bitmaps and icons ----

class TGraphic : public TPersistent {
    VCL_CLASS(TGraphic)
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const = 0;
    // Format by content (BMP, PNG, ICO, ...); raises EInOutError or
    // EInvalidGraphic naming the file.
    virtual void LoadFromFile(const String& fileName) = 0;
    virtual void SaveToFile(const String& fileName) const = 0;
    virtual TBytes SaveToBytes() const = 0;
    virtual void LoadFromBytes(const TBytes& data) = 0;
    TNotifyEvent OnChange;

protected:
    void Changed() { if (OnChange) OnChange(this); }
};
VCL_EXCEPTION(EInvalidGraphic, Exception);

class TBitmap : public TGraphic {
    VCL_CLASS(TBitmap)
public:
    TBitmap();
    ~TBitmap() override;

    int Width() const override;
    int Height() const override;
    void SetWidth(int w);
    void SetHeight(int h);
    void SetSize(int w, int h);
    bool Empty() const override;
    // Releases the drawing surface and keeps only the image data.
    void Dormant();
    // True while the bitmap holds a drawing surface (after Canvas()).
    bool HandleAllocated() const;
    TCanvas* Canvas();
    // A transparent bitmap draws without the pixels of its transparent
    // colour: the colour of its bottom-left pixel.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    TColor TransparentColor() const;  // clNone while empty

    // Copies a bitmap, an icon's image, or empties the bitmap for nullptr.
    void Assign(const TPersistent* Source) override;
    void LoadFromFile(const String& fileName) override;
    void SaveToFile(const String& fileName) const override;  // by extension: .png, else BMP
    // A BMP file; a PNG file when the image has see-through pixels, which
    // BMP would lose. Empty for an empty bitmap.
    TBytes SaveToBytes() const override;
    void LoadFromBytes(const TBytes& data) override;
    bool SameImage(const TBitmap& other) const;

    struct Impl;
    Impl* GetImpl() const { return FImpl.get(); }

private:
    std::unique_ptr<Impl> FImpl;
    bool FTransparent = false;
};

// Pairs a picture with the same picture drawn at twice the size (both
// encoded image files, kept by reference: embedded resources). A bitmap that
// loads pixels equal to lowRes's also gets highRes, which is drawn where the
// screen has two device pixels per pixel; Width, Height and the saved data
// stay those of lowRes. An image of another size than twice lowRes's is
// ignored.
void RegisterHiResPicture(std::string_view lowRes, std::string_view highRes);

// An icon keeps every size its file holds and draws the one that has the
// pixels a screen needs. Width and Height are those of its designed image:
// the standard 32 x 32 where the file has it, else its largest. A picture
// registered with RegisterHiResPicture adds its 2x drawing as one more size.
class TIcon : public TGraphic {
    VCL_CLASS(TIcon)
public:
    TIcon();
    ~TIcon() override;
    int Width() const override;
    int Height() const override;
    bool Empty() const override;
    void Assign(const TPersistent* Source) override;  // every size
    void LoadFromFile(const String& fileName) override;
    // .png: the designed image as PNG; else an icon file of every size.
    void SaveToFile(const String& fileName) const override;
    TBytes SaveToBytes() const override;  // the designed image as a PNG file
    void LoadFromBytes(const TBytes& data) override;

    struct Impl;
    Impl* GetImpl() const { return FImpl.get(); }

private:
    std::unique_ptr<Impl> FImpl;
};

// Holds one graphic of any kind: a bitmap or an icon.
class TPicture : public TPersistent {
    VCL_CLASS(TPicture)
public:
    TPicture();
    ~TPicture() override;
    TGraphic* Graphic() const { return FGraphic.get(); }
    void SetGraphic(const TGraphic* g);  // a copy; nullptr empties
    // The picture as a bitmap or an icon; asking replaces another kind by an empty one.
    TBitmap* Bitmap();
    TIcon* Icon();
    void SetBitmap(const TBitmap* b);
    void SetIcon(const TIcon* i);
    int Width() const;
    int Height() const;
    void LoadFromFile(const String& fileName);
    void SaveToFile(const String& fileName) const;
    void Assign(const TPersistent* Source) override;
    TNotifyEvent OnChange;

    // Form-file data: the graphic's class name (one length byte, then the
    // name), then its bytes; empty for an empty picture.
    TBytes Data() const;
    void SetData(const TBytes& data);

protected:
    // Assigns the graphic to a bitmap or an icon (an empty picture empties it).
    void AssignTo(TPersistent* Dest) const override;

private:
    void Changed();
    void Replace(std::unique_ptr<TGraphic> g);
    std::unique_ptr<TGraphic> FGraphic;
};

void RegisterGraphicsClasses();

}  // namespace vcl
