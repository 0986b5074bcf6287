#pragma once

#include <QString>

// Who the user is, for the authorship entries of the annotations the
// document model makes. The document model sits below the application core
// that knows the user, so the program installs an implementation
// (VyPDFAnnotationHelper::setAuthorNameProvider).
class VyPDFAuthorNameProvider
{
public:
    virtual ~VyPDFAuthorNameProvider();
    // The user's name; empty when there is none (no annotation is made then).
    virtual QString authorName() const = 0;
};
