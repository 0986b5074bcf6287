/*
 * Builds the bottom row once and afterwards only shows, hides and relabels its parts. The
 * constructor ends in the editing state, showRunState() decides what is visible, and setProgress()
 * and showCanceling() adjust a run that is under way. No click is handled here; the buttons are
 * handed out through accessors for others to connect.
 */
#include "VyQPDFToolStatusBar.h"

#include "VyHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVariant>

VyQPDFToolStatusBar::VyQPDFToolStatusBar(const QString &p_processHelp, QWidget *p_parent) : QWidget(p_parent)
{
    setObjectName(QStringLiteral("statusBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // This stretch and the one after the text centre the message. The progress bar has a stretch
    // factor of 1 and they have 0, so it takes all the spare width while it is visible.
    layout->addStretch();
    m_statusIconLabel = new QLabel(this);
    m_statusIconLabel->setObjectName(QStringLiteral("statusIconLabel"));
    m_statusTextLabel = new QLabel(this);
    m_statusTextLabel->setObjectName(QStringLiteral("statusTextLabel"));
    QFont font = m_statusTextLabel->font();
    font.setPointSize(10);
    font.setBold(true);
    m_statusTextLabel->setFont(font);
    layout->addWidget(m_statusIconLabel);
    layout->addWidget(m_statusTextLabel);
    layout->addStretch();
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    layout->addWidget(m_progressBar, 1);

    // Appends each button to the row, so the order of the calls below is the order on screen. The
    // label serves as the tooltip too.
    auto button = [this, layout](const char *p_name, const QString &p_text, const QString &p_icon,
                                 const QString &p_whatsThis) {
        auto *pushButton = new QPushButton(loadIcon(p_icon), p_text, this);
        pushButton->setObjectName(QLatin1String(p_name));
        pushButton->setIconSize(QSize(24, 24));
        VyQPDFToolSupport::setHelp(pushButton, p_text, p_whatsThis);
        layout->addWidget(pushButton);
        return pushButton;
    };
    m_startButton = button("startButton", tr("Process"), QStringLiteral(":img/misc/execute.svg"), p_processHelp);
    m_restartButton = button("restartButton", tr("Reset"), QStringLiteral(":img/misc/revert.svg"),
                             tr("Reset the processing to run it again or start from scratch."));
    m_cancelButton =
            button("cancelButton", tr("Cancel"), QStringLiteral(":img/misc/close.svg"), tr("Cancel the processing."));
    // Without this call all three buttons and the progress bar would appear together at first.
    showRunState(VyQPDFToolEditing);
}

void VyQPDFToolStatusBar::showRunState(int p_runState, int p_taskCount, bool p_anyWarning)
{
    const bool processing = p_runState == VyQPDFToolProcessing;
    const bool finished = p_runState == VyQPDFToolFinished;
    m_startButton->setVisible(p_runState == VyQPDFToolEditing);
    m_restartButton->setVisible(finished);
    m_cancelButton->setVisible(processing);
    m_progressBar->setVisible(processing);
    m_statusIconLabel->setVisible(!processing);
    m_statusTextLabel->setVisible(!processing);
    // showCanceling() may have left the button relabelled and disabled in an earlier run, so both
    // are restored here.
    if (processing) {
        m_cancelButton->setText(tr("Cancel"));
        m_cancelButton->setEnabled(true);
        // QProgressBar shows a busy animation for a range of 0 to 0, so a run without tasks gets 0
        // to 1 instead.
        m_progressBar->setRange(0, qMax(1, p_taskCount));
        m_progressBar->setValue(0);
    }
    if (finished) {
        const QString pixmap = p_anyWarning ? QStringLiteral(":img/misc/success_warning_24x24.png")
                                            : QStringLiteral(":img/misc/success_24x24.png");
        m_statusIconLabel->setPixmap(QPixmap(pixmap));
        m_statusIconLabel->setProperty("pixmapPath", pixmap);
        m_statusTextLabel->setText(tr("All processing finished"));
    } else {
        m_statusIconLabel->clear();
        m_statusIconLabel->setProperty("pixmapPath", QVariant());
        m_statusTextLabel->clear();
    }
}

// Takes a count of ended tasks, not a percentage: 2 of 5 fills 40%. The range must have been set
// by showRunState() first, as QProgressBar ignores values outside it.
void VyQPDFToolStatusBar::setProgress(int p_finished)
{
    m_progressBar->setValue(p_finished);
}

void VyQPDFToolStatusBar::showCanceling()
{
    m_cancelButton->setText(tr("Canceling..."));
    m_cancelButton->setEnabled(false);
}
