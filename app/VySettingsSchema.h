#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

// One declared preference: its key, how the settings dialog treats it, the
// type of its value, its default and its optional bounds (int and double
// keys only; an invalid QVariant means no bound).
struct VySettingsSchemaEntry
{
    enum Flag {
        // Edited in the settings dialog and compared with the application's store.
        EditedInDialog = 0x1,
        // Reset by the dialog's "Restore defaults" and compared with the default.
        RestoredByDialog = 0x2
    };

    QString key;
    int flags = 0;
    int type = QMetaType::UnknownType;
    QVariant defaultValue;
    QVariant minimum;
    QVariant maximum;
};

// Every preference the program keeps, in declaration order. Built once,
// read-only afterwards.
const QVector<VySettingsSchemaEntry> &vySettingsSchema();

// The entry of p_key, or null when the key is not declared.
const VySettingsSchemaEntry *vySettingsSchemaEntry(const QString &p_key);
