#pragma once

// Running the peer programs the tests compare with (qpdf, mutool): found
// on PATH, run with an argument list, their output collected.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRectF>
#include <QRect>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

struct VyPeerRun
{
    int exitCode = -1; // -1 when the program is missing or did not end normally
    QByteArray output; // standard output
    QByteArray errors; // standard error
};

inline VyPeerRun runPeer(const QString &program, const QStringList &arguments, int timeoutMs = 120000)
{
    VyPeerRun run;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return run;
    QProcess process;
    process.start(path, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    run.exitCode = process.exitCode();
    return run;
}

// qpdf --check: true when it found no syntax or stream encoding errors and
// no warnings; the report lands in report.
inline bool qpdfCheckClean(const QString &file, QByteArray *report = nullptr)
{
    const VyPeerRun run = runPeer(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    if (report)
        *report = run.output + run.errors;
    return run.exitCode == 0 && run.output.contains("No syntax or stream encoding errors");
}

// The form fields qpdf lists in a file (qpdf --json), each with the Rect
// of its widget; false when qpdf is missing or fails.
struct VyQpdfField
{
    QString fullName;
    QString fieldType; // "/Tx", "/Btn", ...
    QRectF rect;
    int flags = -1; // the widget's annotation flags (F), -1 without
    QString da; // the field's own DA as qpdf writes it ("u:..."), empty without
};

// The objects of a file as qpdf --json lists them: "obj:N G R" to each
// object's JSON (a dictionary under "value"), the trailer as "trailer";
// empty when qpdf is missing or fails.
inline QJsonObject qpdfObjects(const QString &file)
{
    const VyPeerRun run =
            runPeer(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=qpdf"), file});
    if (run.exitCode != 0 && run.exitCode != 3)
        return QJsonObject();
    return QJsonDocument::fromJson(run.output).object()[QStringLiteral("qpdf")].toArray().at(1).toObject();
}

// A value of those objects with an indirect reference ("N G R") followed to
// the dictionary it names.
inline QJsonValue qpdfResolved(const QJsonObject &objects, const QJsonValue &value)
{
    const QString text = value.toString();
    if (!text.endsWith(QLatin1String(" R")))
        return value;
    return objects[QStringLiteral("obj:") + text][QStringLiteral("value")];
}
inline bool qpdfFormFields(const QString &file, QList<VyQpdfField> &fields)
{
    const VyPeerRun run =
            runPeer(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=acroform"),
                                             QStringLiteral("--json-key=qpdf"), file});
    if (run.exitCode != 0 && run.exitCode != 3)
        return false;
    const QJsonObject root = QJsonDocument::fromJson(run.output).object();
    const QJsonObject objects = root[QStringLiteral("qpdf")].toArray().at(1).toObject();
    fields.clear();
    for (const QJsonValue &v : root[QStringLiteral("acroform")][QStringLiteral("fields")].toArray()) {
        VyQpdfField field;
        field.fullName = v[QStringLiteral("fullname")].toString();
        field.fieldType = v[QStringLiteral("fieldtype")].toString();
        const QString annotation = v[QStringLiteral("annotation")][QStringLiteral("object")].toString();
        const QJsonArray r = objects[QStringLiteral("obj:") + annotation][QStringLiteral("value")]
                                     .toObject()[QStringLiteral("/Rect")]
                                     .toArray();
        if (r.size() == 4)
            field.rect = QRectF(QPointF(r[0].toDouble(), r[1].toDouble()), QPointF(r[2].toDouble(), r[3].toDouble()))
                                 .normalized();
        const QJsonValue flags =
                objects[QStringLiteral("obj:") + annotation][QStringLiteral("value")][QStringLiteral("/F")];
        field.flags = flags.isDouble() ? flags.toInt() : -1;
        const QString holder = v[QStringLiteral("object")].toString();
        field.da = objects[QStringLiteral("obj:") + holder][QStringLiteral("value")][QStringLiteral("/DA")].toString();
        fields.append(field);
    }
    return true;
}
