#pragma once

class VyFTFaceHandle;
class VyFTFontDatabase;
class VyFTFontDBFace;

// The face whose PostScript name is exactly "ArialMT" (the database's
// metric stand-ins for Arial do not count), else standard face 4
// (Helvetica); null without a database or either face.
const VyFTFontDBFace *vyArialOrHelveticaFace(const VyFTFontDatabase *p_database);

// The bold face of the family "Arial" (its first face's bold variant, when
// that is bold and upright), else standard face 5 (Helvetica-Bold); null
// without a database or either face.
const VyFTFontDBFace *vyArialBoldOrHelveticaBoldFace(const VyFTFontDatabase *p_database);
// That face of the running font layer with its handle (made when needed),
// as the built-in templates are drawn in; null without the font layer,
// the face or a handle.
VyFTFaceHandle *vyArialBoldOrHelveticaBoldHandle(const VyFTFontDBFace **p_face = nullptr);
