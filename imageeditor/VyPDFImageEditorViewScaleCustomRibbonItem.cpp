/*
 * Builds a zoom field between two buttons and turns their use into one signal. The buttons pick a
 * neighbouring step by changing the current item, the item change puts its text into the field,
 * and onZoomLineEditEditingFinished parses that text and emits sScaleViewRequest. m_scale changes
 * only in setScale, so a request alone does not alter the scale that the field falls back to.
 */
#include "VyPDFImageEditorViewScaleCustomRibbonItem.h"

#include "VyAction.h"
#include "VyHelpers.h"
#include "VyInputWidgets.h"
#include "VyPDFImageEditorGraphicsView.h"
#include "VyZoomFieldText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QRegExpValidator>
#include <QToolButton>

VyPDFImageEditorViewScaleCustomRibbonItem::VyPDFImageEditorViewScaleCustomRibbonItem(QWidget *p_parent)
    : QWidget(p_parent), VyRibbonItem(Medium)
{
    setFixedHeight(28);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_zoomOutButton =
            makeButton(QStringLiteral(":img/menu/view_scale_minus.svg"), tr("Zoom out"), tr("Scale down the view."));

    // Each part is optional: "12,5 %" fits and "12.5" does not, but a lone "%" fits too, so the
    // text still has to be checked when it is parsed.
    const QRegExp pattern(QStringLiteral("^\\d*\\,?\\d*\\s?\\%?$"), Qt::CaseSensitive);
    m_comboBox = new QComboBox(this);
    m_comboBox->setToolTip(tr("Zoom"));
    m_comboBox->setWhatsThis(tr("Scale factor of the view."));
    applyWidgetTooltipTable(m_comboBox, QKeySequence());
    m_comboBox->setEditable(true);
    // With the default policy, Return would add the typed text as a new item, and the items would
    // no longer match the indexes of zoomSteps.
    m_comboBox->setInsertPolicy(QComboBox::NoInsert);
    m_comboBox->setFixedWidth(80);
    auto *edit = new VyLineEdit(m_comboBox);
    edit->setMaxLength(8);
    edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_comboBox->setLineEdit(edit);
    // Completion would extend a typed number to a listed step.
    m_comboBox->setCompleter(nullptr);
    edit->setCompleter(nullptr);
    edit->setValidator(new QRegExpValidator(pattern, edit));
    for (double step : VyPDFImageEditorGraphicsView::zoomSteps())
        m_comboBox->addItem(vyZoomFieldText(step), step);
    // Set before the signals are connected, so building the control requests no scale.
    m_comboBox->setCurrentIndex(m_comboBox->findData(1.0));

    m_zoomInButton =
            makeButton(QStringLiteral(":img/menu/view_scale_plus.svg"), tr("Zoom in"), tr("Scale up the view."));

    layout->addWidget(m_zoomOutButton);
    layout->addWidget(m_comboBox);
    layout->addWidget(m_zoomInButton);

    connect(m_zoomOutButton, &QToolButton::clicked, this,
            &VyPDFImageEditorViewScaleCustomRibbonItem::onScaleDownButtonClicked);
    connect(m_zoomInButton, &QToolButton::clicked, this,
            &VyPDFImageEditorViewScaleCustomRibbonItem::onScaleUpButtonClicked);
    connect(edit, &QLineEdit::editingFinished, this,
            &VyPDFImageEditorViewScaleCustomRibbonItem::onZoomLineEditEditingFinished);
    connect(m_comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyPDFImageEditorViewScaleCustomRibbonItem::onZoomComboBoxCurrentIndexChanged);
}

QToolButton *VyPDFImageEditorViewScaleCustomRibbonItem::makeButton(const QString &p_icon, const QString &p_text,
                                                                   const QString &p_whatsThis)
{
    auto *button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIcon(loadIcon(p_icon));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(28, 28);
    button->setText(p_text);
    button->setToolTip(p_text);
    button->setWhatsThis(p_whatsThis);
    applyWidgetTooltipTable(button, QKeySequence());
    return button;
}

double VyPDFImageEditorViewScaleCustomRibbonItem::parseScaleText(const QString &p_text, bool *p_ok)
{
    bool ok = false;
    const double scale = vyParseZoomFieldText(p_text, &ok);
    if (p_ok)
        *p_ok = ok;
    return ok ? scale : 1.0;
}

void VyPDFImageEditorViewScaleCustomRibbonItem::setScale(double p_scale)
{
    const QVector<double> &steps = VyPDFImageEditorGraphicsView::zoomSteps();
    // A scale of 100 is kept as 80. Setting the text in code does not emit editingFinished, so no
    // request follows from here.
    m_scale = qBound(steps.first(), p_scale, steps.last());
    m_comboBox->lineEdit()->setText(vyZoomFieldText(m_scale));
}

void VyPDFImageEditorViewScaleCustomRibbonItem::onZoomLineEditEditingFinished()
{
    // Text that is no scale, or a scale of 0, asks for nothing; the field
    // shows the scale in force again.
    bool ok = false;
    const double scale = parseScaleText(m_comboBox->lineEdit()->text(), &ok);
    // The negated comparison also catches NaN.
    if (!ok || !(scale > 0.0)) {
        setScale(m_scale);
        return;
    }
    emit sScaleViewRequest(scale);
}

void VyPDFImageEditorViewScaleCustomRibbonItem::onZoomComboBoxCurrentIndexChanged(int)
{
    // The line edit already holds the new item's text when this signal arrives, so the index
    // itself is not needed.
    onZoomLineEditEditingFinished();
}

void VyPDFImageEditorViewScaleCustomRibbonItem::stepTo(bool p_up)
{
    // Starts from the text and not from the current item, since a scale such as 1.3 lies between
    // items; up from there gives index 12 (1.5). Unreadable text counts as 1.0, so up gives 1.25.
    const int step = VyPDFImageEditorGraphicsView::nextZoomStep(parseScaleText(m_comboBox->lineEdit()->text()), p_up);
    if (step >= 0)
        m_comboBox->setCurrentIndex(step);
}

void VyPDFImageEditorViewScaleCustomRibbonItem::onScaleDownButtonClicked()
{
    stepTo(false);
}

void VyPDFImageEditorViewScaleCustomRibbonItem::onScaleUpButtonClicked()
{
    stepTo(true);
}
