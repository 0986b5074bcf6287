// Appearance of Text annotations (notes): a 20 by 20 icon at the lower left
// corner of Rect, chosen by Name. The drawings are in the icon's own box;
// B fills with the note's colour and strokes in black.
#include "annot/ap_generators.h"

#include "core/guarded.h"

#include <cstring>

namespace vy {
namespace annot {

namespace {

// Draws a note as one of a fixed set of icons, each stored as a ready piece of content stream.
// generateText resizes Rect to the icon, asks drawingOf for the piece that matches Name, puts the
// note's colour where the piece asks for it, and places the result with a translation between q
// and Q. The pieces count on what generateText writes before them: the fill colour, the black
// stroke and the line width of 1.
struct Icon
{
    // Compared exactly with the annotation's Name, including case.
    const char *name;
    // Operators in a box from 0 to 20 on both axes. Key, Paragraph and Star change the matrix
    // without restoring it, and several drawings change the fill colour, so a drawing must stay
    // inside the caller's q and Q. The string parts are joined with nothing between them, so a
    // part that breaks off between two operands needs its trailing space.
    const char *drawing;
};

// "%FILL%" stands for the note's fill colour operator.
const Icon kIcons[] = {
        {"Check", "1 J 1 j 4 M 0.789 6.875 m 3.672 11.273 l 8.367 7.215 l 15.008 19.188 l 19.234 16.145 l 8.836 "
                  "0.855 l h 0.789 6.875 m B"},
        {"Circle", "1 J 1 j 4 M 10 19.5 m 4.753 19.5 0.5 15.247 0.5 10 c 0.5 4.753 4.753 0.5 10 0.5 c 15.247 0.5 "
                   "19.5 4.753 19.5 10 c 19.5 15.247 15.247 19.5 10 19.5 c h B 1 1 1 rg 10 15.699 m 6.852 15.699 "
                   "4.301 13.148 4.301 10 c 4.301 6.852 6.852 4.301 10 4.301 c 13.148 4.301 15.699 6.852 15.699 "
                   "10 c 15.699 13.148 13.148 15.699 10 15.699 c h B"},
        {"Comment", "1 J 0 j 4 M 1.596 19.637 m 18.404 19.637 l 19.012 19.637 19.504 19.145 19.504 18.537 c "
                    "19.504 5.159 l 19.504 4.551 19.012 4.059 18.404 4.059 c 6.4 4.059 l 3.035 1.188 l 4.2 4.059 "
                    "l 1.596 4.059 l 0.988 4.059 0.496 4.551 0.496 5.159 c 0.496 18.537 l 0.496 19.145 0.988 "
                    "19.637 1.596 19.637 c h B 3 16.633 m 17 16.633 l S 3 13.633 m 17 13.633 l S 3 10.633 m 17 "
                    "10.633 l S 3 7.633 m 17 7.633 l S"},
        {"Cross", "1 J 0 j 4 M 0.707 3.805 m 3.805 0.707 l 10 6.902 l 16.195 0.707 l 19.293 3.805 l 13.098 10 l "
                  "19.293 16.195 l 16.195 19.293 l 10 13.098 l 3.805 19.293 l 0.707 16.195 l 6.902 10 l h 0.707 "
                  "3.805 m B"},
        {"CrossHairs", "1 J 1 j 4 M 10 19.5 m 4.753 19.5 0.5 15.247 0.5 10 c 0.5 4.753 4.753 0.5 10 0.5 c 15.247 0.5 "
                       "19.5 4.753 19.5 10 c 19.5 15.247 15.247 19.5 10 19.5 c h B 1 1 1 rg 10 17.355 m 5.938 17.355 "
                       "2.645 14.062 2.645 10 c 2.645 5.938 5.938 2.645 10 2.645 c 14.062 2.645 17.355 5.938 17.355 "
                       "10 c 17.355 14.062 14.062 17.355 10 17.355 c h B %FILL% 0 j 9 5 m 11 5 l 11 9 l 15 9 l 15 11 "
                       "l 11 11 l 11 15 l 9 15 l 9 11 l 5 11 l 5 9 l 9 9 l h 9 5 m B"},
        {"Help", "1 J 1 j 4 M [] 0.0 d 10 19.5 m 4.753 19.5 0.5 15.247 0.5 10 c 0.5 4.753 4.753 0.5 10 0.5 c "
                 "15.247 0.5 19.5 4.753 19.5 10 c 19.5 15.247 15.247 19.5 10 19.5 c h B 1 1 1 rg q 1 0 0 -1 0 "
                 "0 cm 6.2 -12.8 m 6.2 -15.2 7.9 -16.6 10 -16.6 c 12.2 -16.6 13.8 -15.2 13.8 -13.2 c 13.8 "
                 "-11.5 12.6 -10.8 11.2 -10 c 11.2 -7 l 8.8 -7 l 8.8 -10.8 l 8.8 -11.8 11.4 -12 11.4 -13.2 c "
                 "11.4 -14 10.8 -14.4 10 -14.4 c 9.2 -14.4 8.6 -13.8 8.6 -12.8 c 6.2 -12.8 l h B Q 9.797 5.633 "
                 "m 9.057 5.633 8.457 5.033 8.457 4.293 c 8.457 3.553 9.057 2.953 9.797 2.953 c 10.537 2.953 "
                 "11.137 3.553 11.137 4.293 c 11.137 5.033 10.537 5.633 9.797 5.633 c h B"},
        {"Insert", "1 J 1 j 4 M 19 1 m 1 1 l 10 19 l h 19 1 m B"},
        {"Key", "1 J 1 j 4 M 10.306 12.382 m 19.383 5.538 l 17.817 3.462 l 15.997 4.835 l 14.672 3.078 l "
                "13.475 3.981 l 14.799 5.738 l 8.741 10.306 l 6.904 8.943 4.345 9.137 2.735 10.76 c 1.124 "
                "12.383 0.95 14.943 2.327 16.769 c 3.704 18.595 6.213 19.133 8.217 18.031 c 10.22 16.929 "
                "11.11 14.522 10.306 12.382 c h B 1 0.124452 0.124452 -1 0 0 cm 1 1 1 rg 7.698 -12.042 m "
                "6.814 -12.042 6.098 -12.758 6.098 -13.642 c 6.098 -14.526 6.814 -15.242 7.698 -15.242 c "
                "8.581 -15.242 9.298 -14.526 9.298 -13.642 c 9.298 -12.758 8.581 -12.042 7.698 -12.042 c h B"},
        {"NewParagraph", "1 J 1 j 4 M 18 10.141 m 2 10.141 l 10 19.141 l h B q 1 0 0 -1 0 0 cm 2.5 -1.5 m 2.5 -8.5 l 4 "
                         "-8.5 l 6.7 -4.2 l 6.7 -8.5 l 8 -8.5 l 8 -1.5 l 6.5 -1.5 l 3.8 -5.8 l 3.8 -1.5 l h B 10.5 "
                         "-1.5 m 10.5 -8.5 l 14.2 -8.5 l 16 -8.5 17.2 -7.5 17.2 -6 c 17.2 -4.5 16 -3.5 14.2 -3.5 c "
                         "11.9 -3.5 l 11.9 -1.5 l h 11.9 -4.8 m 14.1 -4.8 l 15.2 -4.8 15.8 -5.3 15.8 -6 c 15.8 -6.7 "
                         "15.2 -7.2 14.1 -7.2 c 11.9 -7.2 l h B Q"},
        {"Note", "1 J 1 j 4 M 17.5 0.5 m 2.5 0.5 l 2.5 16 l 6 19.5 l 17.5 19.5 l h 17.5 0.5 m B 5 13 m 15 13 l "
                 "S 2.5 16 m 5.992 16.035 l 6 19.5 l S 5 10 m 15 10 l S 5 7 m 15 7 l S 5 4 m 15 4 l S 9 16 m "
                 "15 16 l S"},
        {"Paragraph", "1 J 1 j 4 M 1 0 0 -1 0 0 cm 8.2 -19 m 16.5 -19 l 16.5 -17 l 14.8 -17 l 14.8 -1 l 12.8 -1 l "
                      "12.8 -17 l 11.2 -17 l 11.2 -1 l 9.2 -1 l 9.2 -9.6 l 8.2 -9.6 l 5.4 -9.6 3.5 -11.6 3.5 -14.3 "
                      "c 3.5 -17 5.4 -19 8.2 -19 c h B"},
        {"RightArrow", "1 J 1 j 4 M 19 10 m 10 1 l 10 7 l 1 7 l 1 13 l 10 13 l 10 19 l h 19 10 m B"},
        {"RightPointer", "1 J 1 j 4 M 0.977 17.137 m 4.316 10.152 l 0.977 3.137 l 18.977 10.199 l h 0.977 17.137 m B"},
        {"Star", "1 J 1 j 4 M 1 0 0 -1 0 0 cm 15.75 -1.168 m 10.016 -4.148 l 4.266 -1.203 l 5.328 -7.578 l "
                 "0.75 -12.137 l 7.141 -13.098 l 10.063 -18.859 l 12.949 -13.078 l 19.332 -12.082 l 14.727 "
                 "-7.551 l h 15.75 -1.168 m B"},
        {"UpArrow", "1 J 1 j 4 M 10 19 m 1 10 l 7 10 l 7 1 l 13 1 l 13 10 l 19 10 l h 10 19 m B"},
        {"UpLeftArrow", "1 J 1 j 4 M 1 18.484 m 3.637 3.121 l 7.879 7.363 l 14.242 1 l 18.484 5.242 l 12.121 11.605 l "
                        "16.363 15.848 l h 1 18.484 m B"},
};

// Falls back to the Note drawing when no name matches. The table must keep its "Note" entry:
// without it an unknown name would return null, and generateText builds a std::string from the
// result.
const char *drawingOf(const std::string &name)
{
    const char *note = nullptr;
    for (const Icon &icon : kIcons) {
        if (name == icon.name)
            return icon.drawing;
        // Remembered in passing, so one walk over the table serves both the match and the
        // fallback.
        if (!std::strcmp(icon.name, "Note"))
            note = icon.drawing;
    }
    return note;
}

} // namespace

bool generateText(Generation &g)
{
    const Style s = readStyle(g);
    // Left and bottom are kept while top and right are recomputed, so generating again gives the
    // same Rect. Left 100 and bottom 500 become 100, 520, 120, 500 in the order left, top, right,
    // bottom.
    const FS_RECTF rect {s.rect.left, s.rect.bottom + 20, s.rect.left + 20, s.rect.bottom};
    pdf_obj *nameObj = nullptr;
    checked(g.ctx, [&] {
        writeRect(g.ctx, g.dict, PDF_NAME(Rect), rect);
        nameObj = pdf_dict_get(g.ctx, g.dict, PDF_NAME(Name));
    });
    // A missing Name means "Note"; a Name that is present but unknown reaches the same drawing
    // through drawingOf.
    const std::string name = nameObj ? bytesOf(g.ctx, nameObj) : std::string("Note");

    // Kept as separate text because it is used twice: at the start of the stream and inside a
    // drawing that needs the colour again.
    Content fill;
    fill.color(s.hasC ? s.c : Color {2, {1, 1, 0, 0}}, false);
    std::string drawing = drawingOf(name);
    // CrossHairs holds the one marker in the table: it paints a white disc and then needs the
    // note's colour back for the cross. Only the first marker found is replaced, so a drawing with
    // two would keep the second as invalid text.
    const std::string::size_type at = drawing.find("%FILL%");
    if (at != std::string::npos)
        drawing.replace(at, 6, fill.str());

    Content out;
    // The translation moves the icon's origin to the lower left corner of Rect: with Rect at (100,
    // 500), the icon's (10, 10) lands on (110, 510). The fill text is followed directly by "0 0 0
    // RG", so it has to end in white space.
    out << "/GS gs " << fill.str() << "0 0 0 RG\n1 w\nq 1 0 0 1 " << rect.left << " " << rect.bottom << " cm "
        << drawing << "\nQ";
    return writeAppearance(g, out, "Normal", rect);
}

} // namespace annot
} // namespace vy
