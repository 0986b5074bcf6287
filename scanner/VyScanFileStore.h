#pragma once

#include <QImage>
#include <QString>

// Saves scanned pages into a folder as "scan<N>.png", each under the lowest
// number from 1 whose name is free (up to 1,000,000), and keeps the list of
// the saved paths for the list file "scanned_files.dat".
class VyScanFileStore
{
public:
    explicit VyScanFileStore(const QString &p_folder);

    // The path the next page would take; empty when every number is taken.
    static QString nextFreePath(const QString &p_folder);
    static QString listFilePath(const QString &p_folder);

    // Saves the image; false (and nothing listed) when it has no free name
    // or cannot be written.
    bool store(const QImage &p_image, QString *p_path = nullptr);
    int count() const { return m_count; }
    // Every saved path followed by "\n", in the order of saving.
    const QString &listText() const { return m_listText; }
    // Removes a list file left by an earlier run.
    bool removeListFile() const;
    // Writes the list file (UTF-8, replacing one that exists); false when
    // it cannot be written.
    bool writeListFile() const;

private:
    QString m_folder;
    QString m_listText;
    int m_count = 0;
};
