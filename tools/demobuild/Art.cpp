/*
 * Draws the demo's art onto fresh Canvas objects: button faces, panels and captions, the file
 * dialog's page, scroll-bar parts, symbols, the island map, faces and item pictures. It also
 * checks that a label fits and that no opaque pixel turns into the colour key. Each drawing
 * function layers fills, frames, gradients and text in order, so a later stroke covers an earlier
 * one, and returns the canvas by value. ScrollButton builds on ButtonFace for its ground.
 * LabelMisfit measures text with the same TextWidth and 7 x scale height that the drawing code
 * centres with.
 */
#include "Art.h"

#include <algorithm>
#include <cstdlib>

namespace demo {

bool ParseColour(const std::string& text, Colour* out) {
    // Only exactly six hex digits pass, so strtoul below sees no sign, space or prefix and always
    // reads all six.
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    // Example: "FF8000" gives v = 0xFF8000, so r 255, g 128 (the low byte of 0xFF80), b 0 and
    // alpha 255.
    const unsigned long v = std::strtoul(text.c_str(), nullptr, 16);
    *out = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255};
    return true;
}

std::string LabelMisfit(int32_t w, int32_t h, const std::string& label, int32_t scale,
                        LabelPlace place) {
    // The room a caption's shadow, a title's band or a button's frame leave;
    // a button's letters keep clear of its three-pixel frame.
    const int32_t roomW = place == LabelPlace::caption ? w - 2 : w - 12;
    // Example: a 100 x 40 button at scale 3 leaves 88 x 32. Its letters are 21 tall, so only a
    // long word can fail. A title's 12 matches the y of 12 at which ButtonFace draws it.
    const int32_t roomH = place == LabelPlace::caption ? h - 2
                          : place == LabelPlace::title ? h - 12
                                                       : h - 8;
    const int32_t tw = Canvas::TextWidth(label, scale), th = 7 * scale;
    // The empty string is the "fits" answer; callers test for emptiness.
    if (tw <= roomW && th <= roomH) return "";
    return "label " + label + " takes " + std::to_string(tw) + " x " + std::to_string(th) +
           " at scale " + std::to_string(scale) + " where the picture leaves " +
           std::to_string(roomW) + " x " + std::to_string(roomH) +
           ": widen the picture or shorten the word";
}

Canvas ButtonFace(int32_t w, int32_t h, Colour base, const std::string& label, char state,
                  uint32_t seed, bool titleOnTop, int32_t scale) {
    // 'b' lightens the face by 40 and 'c' darkens it by 50; any other letter draws it as 'a'.
    const int32_t lift = state == 'b' ? 40 : state == 'c' ? -50 : 0;
    const Colour face = Shade(base, lift);
    Canvas c(w, h, face);
    // Order matters: the gradient and grain go under both frames, and the one-pixel light frame
    // sits just inside the two-pixel dark one, which gives the raised edge.
    c.Gradient(0, 0, w, h, Shade(face, 30), Shade(face, -30));
    c.Grain(seed, 6);
    c.Frame(0, 0, w, h, 2, Shade(face, -70));
    c.Frame(2, 2, w - 4, h - 4, 1, Shade(face, 60));
    const int32_t tw = Canvas::TextWidth(label, scale);
    const Colour ink = state == 'c' ? Colour{150, 150, 150} : Colour{250, 240, 200};
    // A panel is a page's ground: its title stands in a band at the top,
    // clear of the controls laid over the page.
    const int32_t y = titleOnTop ? 12 : (h - 7 * scale) / 2;
    // The shadow goes first, one pixel down and right, so the ink drawn next covers all of it but
    // that offset. Example: w 100 and tw 60 put the ink at x 20 and the shadow at x 21.
    c.Text((w - tw) / 2 + 1, y + 1, label, scale, Colour{20, 20, 30});
    c.Text((w - tw) / 2, y, label, scale, ink);
    return c;
}

Canvas Label(int32_t w, int32_t h, const std::string& label, Colour ink, int32_t scale) {
    // Everything but the letters stays the colour key. The shadow is offset by two pixels and the
    // text is left-aligned at x 0.
    Canvas c(w, h, kClear);
    const int32_t y = (h - 7 * scale) / 2;
    c.Text(2, y + 2, label, scale, Colour{20, 20, 30});
    c.Text(0, y, label, scale, ink);
    return c;
}

namespace {

// A white box with a sunken frame: where a control shows its text.
void Well(Canvas& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Three nested fills leave a dark ring two pixels wide, then a light ring one pixel wide
    // around a white w x h interior.
    c.Fill(x - 3, y - 3, w + 6, h + 6, Colour{20, 24, 40});
    c.Fill(x - 1, y - 1, w + 2, h + 2, Colour{150, 160, 190});
    c.Fill(x, y, w, h, Colour{255, 255, 255});
}

} // namespace

Canvas FilePage(int32_t w, int32_t h, Colour base, const std::string& title) {
    // Few flat colours: the page is an 8-bit picture, and a gradient would
    // have to be dithered into its palette.
    Canvas c(w, h, base);
    // A lighter band 46 tall with a two-pixel dark rule under it. The outer frame comes after, so
    // it covers the band's ends.
    c.Fill(0, 0, w, 46, Shade(base, 24));
    c.Fill(0, 46, w, 2, Shade(base, -40));
    c.Frame(0, 0, w, h, 2, Shade(base, -60));
    const int32_t tw = Canvas::TextWidth(title, 3);
    // Scale-3 letters are 21 tall, so a title at y 12 stays inside the 46-pixel band.
    c.Text((w - tw) / 2 + 1, 13, title, 3, Colour{20, 20, 30});
    c.Text((w - tw) / 2, 12, title, 3, Colour{250, 240, 200});
    const Colour caption{250, 240, 200};
    // The panel and wells are at fixed coordinates, not derived from w and h. Both wells lie
    // inside the 480 x 400 panel that starts at (160, 62).
    c.Fill(160, 62, 480, 400, Shade(base, 16));
    c.Frame(160, 62, 480, 400, 2, Shade(base, -40));
    c.Text(176, 80, "NAME", 2, caption);
    Well(c, 176, 102, 424, 30);
    Well(c, 176, 150, 400, 300);
    return c;
}

Canvas ScrollButton(int32_t w, int32_t h, char sign, char state) {
    const Colour base{90, 100, 130};
    // An empty label leaves only the raised face; the sign is drawn over it.
    Canvas c = ButtonFace(w, h, base, "", state, 5);
    const Colour ink = state == 'c' ? Colour{150, 150, 150} : Colour{250, 240, 200};
    // Example: 24 x 24 gives cx 12, cy 12 and r 6.
    const int32_t cx = w / 2, cy = h / 2, r = std::min(w, h) / 4;
    switch (sign) {
        case 'l':
        case 'r':
            // Each step draws a one-pixel column whose height shrinks to 1 at the point. For 'r'
            // with r 6, the columns run over x 9 .. 15, with the base 13 tall at x 9 and the point
            // at x 15.
            for (int32_t i = 0; i <= r; ++i) // a triangle, its point `r` from the centre
                c.Fill(sign == 'r' ? cx - r / 2 + i : cx + r / 2 - i, cy - (r - i), 1,
                       2 * (r - i) + 1, ink);
            break;
        case 'u':
        case 'd':
            // The same with rows: for 'd' the widest row comes first, at the top, and the point is
            // below it.
            for (int32_t i = 0; i <= r; ++i)
                c.Fill(cx - (r - i), sign == 'd' ? cy - r / 2 + i : cy + r / 2 - i, 2 * (r - i) + 1,
                       1, ink);
            break;
        // The vertical bar falls through into '-', which adds the horizontal bar, so '+' is two
        // crossed bars three pixels thick and 2r + 1 long.
        case '+': c.Fill(cx - 1, cy - r, 3, 2 * r + 1, ink); [[fallthrough]];
        case '-': c.Fill(cx - r, cy - 1, 2 * r + 1, 3, ink); break;
        // Three grip lines two pixels thick, four pixels apart and inset four pixels from the
        // ends. '|' draws the same lines turned upright.
        case '=':
            for (int32_t i = -1; i <= 1; ++i)
                c.Fill(4, cy + i * 4 - 1, w - 8, 2, ink);
            break;
        case '|':
            for (int32_t i = -1; i <= 1; ++i)
                c.Fill(cx + i * 4 - 1, 4, 2, h - 8, ink);
            break;
        // An unknown sign leaves the plain face.
        default: break;
    }
    return c;
}

Canvas ScrollTrack(int32_t w, int32_t h) {
    Canvas c(w, h, Colour{26, 30, 46});
    c.Frame(0, 0, w, h, 1, Colour{10, 12, 20});
    c.Frame(1, 1, w - 2, h - 2, 1, Colour{70, 80, 110});
    if (w > h) {
        // Louder to the right: a wedge from nothing to nearly the track's height.
        const int32_t from = h, to = w - h;
        // Example: w 260 and h 28 run x from 28 to 231. The rise goes from 2 to 19, each column
        // standing on y 24, and the Mix weight runs from 0 to 255.
        for (int32_t x = from; x < to; ++x) {
            const int32_t rise = (h - 10) * (x - from) / (to - from) + 2;
            c.Fill(x, h - 4 - rise, 1, rise,
                   Mix(Colour{60, 90, 140}, Colour{220, 190, 90}, 256 * (x - from) / (to - from)));
        }
    } else {
        // An upright track gets a two-pixel centre line, four pixels clear of each end.
        c.Fill(w / 2 - 1, 4, 2, h - 8, Colour{70, 80, 110});
    }
    return c;
}

Canvas Symbol(int32_t w, int32_t h, const std::string& shape, Colour base) {
    Canvas c(w, h, kClear);
    // The smaller side keeps discs round and inside the picture.
    const int32_t m = w < h ? w : h;
    if (shape == "disc") {
        c.Ellipse(w / 2, h / 2, m / 2 - 1, m / 2 - 1, base);
    } else if (shape == "box") {
        c.Fill(1, h / 4, w - 2, h * 3 / 4 - 1, base);
        c.Fill(1, h / 8, w / 2, h / 8 + 1, Shade(base, 40));
    } else if (shape == "bars") {
        for (int32_t i = 0; i < 3; ++i)
            c.Fill(2, 2 + i * (h - 4) / 3, w - 4, (h - 4) / 3 - 2, base);
    } else if (shape == "question" || shape == "cross") {
        c.Ellipse(w / 2, h / 2, m / 2 - 1, m / 2 - 1, base);
        // Letters are 5 x 7 dots, so scale 3 needs a symbol at least 28 across.
        const int32_t s = m >= 28 ? 3 : 2;
        c.Text((w - 5 * s) / 2, (h - 7 * s) / 2, shape == "question" ? "?" : "!", s,
               Colour{255, 255, 255});
    } else {
        // An unknown shape is a filled rectangle of the base colour.
        c.Fill(0, 0, w, h, base);
    }
    return c;
}

Canvas IslandMap(int32_t w, int32_t h, uint32_t seed, const std::string& title) {
    Canvas c(w, h);
    c.Gradient(0, 0, w, h, Colour{40, 90, 150}, Colour{20, 50, 110});
    Rng rng(seed);
    // The coast wobbles by a sum of sines around an ellipse.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Scales distances so that the ellipse with semi-axes w/3 and h/3 lies at 256; x = w/2
            // + w/3 gives dx 256.
            const int64_t dx = (x - w / 2) * 256 / (w / 3), dy = (y - h / 2) * 256 / (h / 3);
            // The wobble depends on x and y alone, so the coast is the same for every seed; the
            // seed only feeds the grain below.
            const int32_t wobble = Sine(uint32_t(x * 700)) / 1200 + Sine(uint32_t(y * 900)) / 900;
            const int64_t r = ISqrt(dx * dx + dy * dy) + wobble;
            // Inside 250 is land, with the Mix weight 250 - r growing towards the centre. From 250
            // to 261 is a pale beach ring 12 wide. Beyond it, the sea gradient stays.
            if (r < 250)
                c.Put(x, y, Mix(Colour{200, 180, 120}, Colour{90, 140, 60}, int32_t(250 - r)));
            else if (r < 262)
                c.Put(x, y, Colour{220, 210, 170});
        }
    // The grain covers land and sea; the title comes after it, so it stays ungrained.
    c.Grain(rng.Next(), 8);
    c.Text(20, 20, title, 4, Colour{250, 240, 200});
    return c;
}

Canvas Face(int32_t w, int32_t h, Colour skin, int32_t open, Colour ground) {
    Canvas c(w, h, ground);
    c.Ellipse(w / 2, h / 2, w / 2 - 2, h / 2 - 2, skin);
    c.Fill(w / 2 - 7, h / 3, 4, 4, Colour{30, 30, 40});
    c.Fill(w / 2 + 3, h / 3, 4, 4, Colour{30, 30, 40});
    // The mouth's height is 2 + 2 x open and it grows both ways from 2h/3: open 0 is a two-pixel
    // slit and open 3 is eight pixels tall.
    c.Fill(w / 2 - 6, h * 2 / 3 - open, 12, 2 + 2 * open, Colour{110, 30, 30});
    return c;
}

Canvas ItemPicture(int32_t w, int32_t h, int32_t id, bool highlight) {
    Canvas c(w, h, kClear);
    const Colour metal = highlight ? Colour{250, 220, 120} : Colour{200, 160, 70};
    // A smaller kClear ellipse punches the hole in the bow, then the shaft and one tooth follow.
    // Every other id is a plain disc.
    if (id == 1) { // the key
        c.Ellipse(w / 3, h / 2, w / 6, h / 6, metal);
        c.Ellipse(w / 3, h / 2, w / 14, h / 14, kClear);
        c.Fill(w / 3, h / 2 - 2, w / 2, 5, metal);
        c.Fill(w * 3 / 4, h / 2, 4, h / 6, metal);
    } else {
        c.Ellipse(w / 2, h / 2, w / 3, h / 3, metal);
    }
    if (highlight) c.Frame(0, 0, w, h, 2, Colour{255, 255, 200});
    return c;
}

bool CheckKeyColour(const Canvas& c, std::string* error) {
    const int32_t n = c.OpaqueKeyPixels();
    // Zero opaque key pixels passes; otherwise the error names the count.
    if (n == 0) return true;
    *error = std::to_string(n) + " opaque pixels would show as the transparent colour key";
    return false;
}

} // namespace demo
