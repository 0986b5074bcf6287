#pragma once

#include <QMetaType>

// The kind of a colour a command or item carries; also used as a mask of
// the kinds a target allows (a colour is always allowed).
enum VyPDFColorType : int { VyPDFColorTypeNone = 1, VyPDFColorTypeAutomatic = 2, VyPDFColorTypeColor = 4 };

Q_DECLARE_METATYPE(VyPDFColorType)
