#pragma once

#include "VyPDFDigitalSignatureInfo.h"

#include <QWidget>

class QGridLayout;

// Everything known about one digital signature, read-only, over four tabs
// (signature, certificate, time stamp, validation report). Copies what it
// shows when it is built and keeps no reference to the record. Names are
// shown attribute by attribute, as plain text.
class VyPDFDigitalSignatureDetailsWidget : public QWidget
{
    Q_OBJECT

public:
    // Opens the dialog modally over p_parent's window; returns when closed.
    static void showModal(QWidget *p_parent, const VyPDFDigitalSignatureInfo *p_info);

    VyPDFDigitalSignatureDetailsWidget(QWidget *p_parent, const VyPDFDigitalSignatureInfo *p_info);

protected:
    void showEvent(QShowEvent *p_event) override;

private slots:
    void onFirstShown();
    void on_closeButton_clicked();

private:
    // One row per attribute of the name: the map when present, else the
    // text split by VyDNParseUtil.
    static void addNameRows(QGridLayout *p_grid, const std::optional<VyPDFDigitalSignatureInfo::DnMap> &p_map,
                            const std::optional<QString> &p_text);

    bool m_firstShown = false;
};
