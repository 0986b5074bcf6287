/*
 * Builds the measure panel's form and keeps it in step with the bound measure tool. Data runs both
 * ways: binding a tool refreshes the whole form, a new measurement refreshes the result texts, and
 * an edit in the scale group goes through its slot straight into the tool. The slots find their
 * widgets by object name, so the form has to be complete before they are connected. Every refresh
 * and every slot asks for the tool anew and copes with having none.
 */
#include "VyPDFMeasureToolSideMenu.h"

#include "VyPDFMeasureTool.h"

#include "VyPDFDocumentView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// One line of the results form. The text is the untranslated source string: it is marked for
// translation in the table and looked up with tr() when the form is built.
struct ResultRow
{
    const char *name; // object name stem
    const char *text;
};

// The order is shared with the columns in rowShown, the texts in updateResults and the m_labels
// and m_results arrays, so a row must be moved in all of them together.
const ResultRow ResultRows[6] = {
        {"resultDistance", QT_TRANSLATE_NOOP("VyPDFMeasureToolSideMenu", "Distance:")},
        {"resultWidth", QT_TRANSLATE_NOOP("VyPDFMeasureToolSideMenu", "Width:")},
        {"resultHeight", QT_TRANSLATE_NOOP("VyPDFMeasureToolSideMenu", "Height:")},
        {"resultArea", QT_TRANSLATE_NOOP("VyPDFMeasureToolSideMenu", "Area:")},
        {"resultAngle1", QT_TRANSLATE_NOOP("VyPDFMeasureToolSideMenu", "Angle 1:")},
        {"resultAngle2", QT_TRANSLATE_NOOP("VyPDFMeasureToolSideMenu", "Angle 2:")},
};

// The rows each tool shows (distance, width, height, area, angles).
bool rowShown(int p_tool, int p_row)
{
    // One line for each of the tools 4, 5 and 6, with columns in ResultRows order. Tool 5, for
    // example, shows everything but the area, while tool 6 shows width, height and area.
    static const bool shown[3][6] = {{true, false, false, false, false, false},
                                     {true, true, true, false, true, true},
                                     {false, true, true, true, false, false}};
    // The range test has to come before the lookup, since p_tool - 4 is the index. Other tool ids
    // show no row; p_row is not checked and must be 0 to 5.
    return p_tool >= 4 && p_tool <= 6 && shown[p_tool - 4][p_row];
}

// The spin box rounds to four decimals and clamps to its range, so 2.00004 becomes 2 and -1
// becomes 0 before a slot sees the value.
QDoubleSpinBox *makeValueBox(QWidget *p_parent, const char *p_name)
{
    auto *box = new QDoubleSpinBox(p_parent);
    box->setObjectName(QLatin1String(p_name));
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setDecimals(4);
    box->setRange(0, 10000000);
    return box;
}

// The position in p_units is the unit number that is exchanged with the tool, so reordering a list
// changes what a stored index means.
QComboBox *makeUnitBox(QWidget *p_parent, const char *p_name, const QStringList &p_units)
{
    auto *box = new QComboBox(p_parent);
    box->setObjectName(QLatin1String(p_name));
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    box->addItems(p_units);
    return box;
}

QLabel *makeSideLabel(QWidget *p_parent, const char *p_name, const QString &p_text)
{
    auto *label = new QLabel(p_text, p_parent);
    label->setObjectName(QLatin1String(p_name));
    label->setMinimumWidth(60);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// The base class gets the side menu id 5 and the tool ids this panel serves. The two refreshes at
// the end put the fresh form into its state for the current tool.
VyPDFMeasureToolSideMenu::VyPDFMeasureToolSideMenu(QWidget *p_parent, VyPDFDocumentView *p_documentView)
    : QWidget(p_parent), VyPDFToolSideMenu(5, p_documentView, {4, 6, 5})
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VyPDFMeasureToolSideMenu"));
    buildForm();
    // Connects the on_<object name>_<signal> slots to the children found now. Done after
    // buildForm, because widgets made later would stay unconnected, and because filling the unit
    // boxes already selects their first item, which should not reach a slot.
    QMetaObject::connectSlotsByName(this);
    updateResults(true);
    updateScaleForm();
}

VyPDFMeasureToolSideMenu::~VyPDFMeasureToolSideMenu() = default;

void VyPDFMeasureToolSideMenu::buildForm()
{
    resize(274, 456);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    m_resultsGroup = new QGroupBox(tr("Measure results"), this);
    m_resultsGroup->setObjectName(QStringLiteral("resultsGroupBox"));
    auto *results = new QGridLayout(m_resultsGroup);
    results->setObjectName(QStringLiteral("gridLayout_2"));
    results->setVerticalSpacing(6);
    for (int row = 0; row < 6; ++row) {
        auto *label = new QLabel(tr(ResultRows[row].text), m_resultsGroup);
        label->setObjectName(QLatin1String(ResultRows[row].name) + QStringLiteral("Label"));
        label->setMinimumWidth(60);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *edit = new QLineEdit(m_resultsGroup);
        edit->setObjectName(QLatin1String(ResultRows[row].name) + QStringLiteral("LineEdit"));
        edit->setReadOnly(true);
        edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        edit->setMinimumSize(0, 0);
        // 16777215 is Qt's largest widget size, which means no upper limit.
        edit->setMaximumSize(16777215, 16777215);
        results->addWidget(label, row, 0);
        results->addWidget(edit, row, 1);
        m_labels[row] = label;
        m_results[row] = edit;
    }
    layout->addWidget(m_resultsGroup);

    m_scaleGroup = new QGroupBox(tr("Scale conversion A:B"), this);
    m_scaleGroup->setObjectName(QStringLiteral("scaleConvertGroupBox"));
    auto *scale = new QGridLayout(m_scaleGroup);
    scale->setObjectName(QStringLiteral("gridLayout"));
    m_active = new QCheckBox(tr("active"), m_scaleGroup);
    m_active->setObjectName(QStringLiteral("scaleConvertActiveCheckBox"));
    scale->addWidget(m_active, 0, 0, 1, 3);
    scale->addWidget(makeSideLabel(m_scaleGroup, "scaleConvertALabel", QStringLiteral("A:")), 2, 0);
    m_fromValue = makeValueBox(m_scaleGroup, "scaleConvertFromValueDoubleSpinBox");
    scale->addWidget(m_fromValue, 2, 1);
    // These six units are not numbered like the ten of the B side: index 1 is cm here but m there,
    // so an index must not be carried from one box to the other.
    m_fromUnit = makeUnitBox(m_scaleGroup, "scaleConvertFromUnitComboBox",
                             {tr("m"), tr("cm"), tr("mm"), tr("in"), tr("pt"), tr("pica")});
    scale->addWidget(m_fromUnit, 2, 2);
    auto *equals = new QLabel(tr("="), m_scaleGroup);
    equals->setObjectName(QStringLiteral("scaleConvertEqualsLabel"));
    QFont font(QStringLiteral("Arial"), 12);
    font.setBold(true);
    font.setWeight(75);
    equals->setFont(font);
    equals->setAlignment(Qt::AlignCenter);
    equals->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    scale->addWidget(equals, 3, 1);
    scale->addWidget(makeSideLabel(m_scaleGroup, "scaleConvertBLabel", QStringLiteral("B:")), 4, 0);
    m_toValue = makeValueBox(m_scaleGroup, "scaleConvertToValueDoubleSpinBox");
    scale->addWidget(m_toValue, 4, 1);
    m_toUnit = makeUnitBox(
            m_scaleGroup, "scaleConvertToUnitComboBox",
            {tr("km"), tr("m"), tr("cm"), tr("mm"), tr("mi"), tr("yd"), tr("ft"), tr("in"), tr("pt"), tr("pica")});
    scale->addWidget(m_toUnit, 4, 2);
    layout->addWidget(m_scaleGroup);
    // Takes up the spare height, so that the groups stay together at the top.
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    setWindowTitle(QString());
}

// qobject_cast gives null for a null tool as well as for another class, so callers need to test
// one pointer only.
VyPDFMeasureTool *VyPDFMeasureToolSideMenu::measureTool() const
{
    return qobject_cast<VyPDFMeasureTool *>(currentTool());
}

// Moves the results signal from the old tool to the new one; otherwise measurements of a tool that
// is no longer bound would go on refreshing the panel. The refreshes read measureTool(), not
// p_new, so they depend on the new tool already being the current one.
void VyPDFMeasureToolSideMenu::toolChanged(VyPDFTool *p_old, VyPDFTool *p_new)
{
    if (auto *old = qobject_cast<VyPDFMeasureTool *>(p_old))
        disconnect(old, &VyPDFMeasureTool::sMeasureResultsChanged, this,
                   &VyPDFMeasureToolSideMenu::onMeasureResultsChanged);
    // The unique connection keeps a tool that is bound twice from calling the slot twice per
    // measurement.
    if (auto *tool = qobject_cast<VyPDFMeasureTool *>(p_new))
        connect(tool, &VyPDFMeasureTool::sMeasureResultsChanged, this,
                &VyPDFMeasureToolSideMenu::onMeasureResultsChanged, Qt::UniqueConnection);
    updateResults(true);
    updateScaleForm();
}

// The argument is ignored because updateResults reads the results from the tool. Row visibility
// depends on the tool id alone, so a new measurement leaves it as it is.
void VyPDFMeasureToolSideMenu::onMeasureResultsChanged(const VyPDFMeasureResults &)
{
    updateResults(false);
}

// Without a tool the texts are cleared and the group is disabled, but the rows stay as the last
// tool left them, even when p_updateVisibility is set.
void VyPDFMeasureToolSideMenu::updateResults(bool p_updateVisibility)
{
    VyPDFMeasureTool *tool = measureTool();
    m_resultsGroup->setEnabled(tool);
    const VyPDFMeasureResults results = tool ? tool->results() : VyPDFMeasureResults();
    const QString texts[6] = {results.lengthText(), results.widthText(),  results.heightText(),
                              results.areaText(),   results.angle1Text(), results.angle2Text()};
    for (int row = 0; row < 6; ++row) {
        m_results[row]->setText(tool ? texts[row] : QString());
        if (p_updateVisibility && tool) {
            const bool shown = rowShown(tool->id(), row);
            m_labels[row]->setVisible(shown);
            m_results[row]->setVisible(shown);
        }
    }
}

void VyPDFMeasureToolSideMenu::updateScaleForm()
{
    VyPDFMeasureTool *tool = measureTool();
    m_scaleGroup->setEnabled(tool);
    // Setting the inputs hands the same values back to the tool.
    m_active->setChecked(tool && tool->isScaleConversionActive());
    m_fromValue->setValue(tool ? tool->scaleFromValue() : 1);
    // An index of -1 clears the selection; the unit slots drop negative indexes, so it is not
    // passed on as a unit.
    m_fromUnit->setCurrentIndex(tool ? tool->scaleFromUnit() : -1);
    m_toValue->setValue(tool ? tool->scaleToValue() : 1);
    m_toUnit->setCurrentIndex(tool ? tool->scaleToUnit() : -1);
    const bool editable = tool && tool->isScaleConversionActive();
    // The casts give the list one element type, which the loop needs to deduce it.
    for (QWidget *input : {static_cast<QWidget *>(m_fromValue), static_cast<QWidget *>(m_fromUnit),
                           static_cast<QWidget *>(m_toValue), static_cast<QWidget *>(m_toUnit)})
        input->setEnabled(editable);
}

// Bound to clicked, which setChecked does not emit, so updateScaleForm can set the box without
// coming back here. The refresh afterwards shows the state the tool really has and unchecks the
// box when there is no tool.
void VyPDFMeasureToolSideMenu::on_scaleConvertActiveCheckBox_clicked(bool p_checked)
{
    if (VyPDFMeasureTool *tool = measureTool())
        tool->setScaleConversionActive(p_checked);
    updateScaleForm();
}

// Runs for typed values and also when updateScaleForm changes the number.
void VyPDFMeasureToolSideMenu::on_scaleConvertFromValueDoubleSpinBox_valueChanged(double p_value)
{
    if (VyPDFMeasureTool *tool = measureTool())
        tool->setScaleFromValue(p_value);
}

void VyPDFMeasureToolSideMenu::on_scaleConvertToValueDoubleSpinBox_valueChanged(double p_value)
{
    if (VyPDFMeasureTool *tool = measureTool())
        tool->setScaleToValue(p_value);
}

void VyPDFMeasureToolSideMenu::on_scaleConvertFromUnitComboBox_currentIndexChanged(int p_index)
{
    if (VyPDFMeasureTool *tool = measureTool(); tool && p_index >= 0)
        tool->setScaleFromUnit(p_index);
}

// The index counts in the ten-unit list of the B side; -1, a cleared selection, leaves the tool's
// unit alone.
void VyPDFMeasureToolSideMenu::on_scaleConvertToUnitComboBox_currentIndexChanged(int p_index)
{
    if (VyPDFMeasureTool *tool = measureTool(); tool && p_index >= 0)
        tool->setScaleToUnit(p_index);
}
