#pragma once

#include <QSet>
#include <QString>

// Turns a style-sheet resource with "#include" lines and "@name@" constants
// into plain Qt style-sheet text. Stateless: constants of one call are not
// seen by the next.
class VyStyleSheetLoader
{
public:
    QString loadStyleSheet(const QString &path, bool resolveIncludes = true, bool substituteConstants = true) const;

private:
    QString load(const QString &path, bool resolveIncludes, bool substituteConstants, QSet<QString> &loading) const;
};

// The style sheet at path, with includes resolved and constants substituted;
// the text every widget of the kit passes to setStyleSheet.
QString loadStyleSheet(const QString &path);
