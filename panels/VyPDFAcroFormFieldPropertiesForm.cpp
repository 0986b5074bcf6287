/*
 * Builds the widget tree of a side panel for editing the properties of a PDF form field: a type
 * label on top, a scrollable column of group boxes, and an Apply/Revert row below. Small helpers
 * each create one kind of control with its object name and translated text, and setupUi() stores
 * the resulting pointers in the Form's members. groupBoxes() may only be used once those pointers
 * are set; setupUi() itself uses it at the end to stack the boxes and hide them. No signals are
 * connected and no field data is loaded here, so every box stays hidden, and every control
 * enabled, until other code changes that.
 */
#include "VyPDFAcroFormFieldPropertiesForm.h"

#include "VyHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Looks a text up in the translation context of the side menu class, since a free function has no
// class context of its own. The context string has to match the one in the translation files,
// otherwise the lookup falls back to the English source text. The result is a finished string:
// widgets given it do not follow a later language change by themselves.
QString tr(const char *p_text)
{
    return QCoreApplication::translate("VyPDFAcroFormFieldPropertiesSideMenu", p_text);
}

// Hands back the same pointer with its concrete type, so a widget can be created, named and
// assigned in one expression. The name is converted to a QString that the widget keeps, so p_name
// needs to live only for the duration of the call; addNameRows() and addEditRow() rely on that
// when they pass the data of temporary byte arrays.
template<typename T>
T *named(T *p_widget, const char *p_name)
{
    p_widget->setObjectName(QLatin1String(p_name));
    return p_widget;
}

// Constructing the grid with p_box as parent installs it as the box's layout. A widget accepts
// only one layout, so call this once per box. Only the top and bottom margins become 5; left and
// right are read back first, because setContentsMargins() takes all four and the style's
// horizontal values should survive.
QGridLayout *gridOf(QGroupBox *p_box)
{
    auto *grid = new QGridLayout(p_box);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(2);
    const QMargins m = grid->contentsMargins();
    grid->setContentsMargins(m.left(), 5, m.right(), 5);
    return grid;
}

// The title is passed as English source text and translated here, so callers must not translate it
// beforehand. The same holds for label() and checkBox() and for the tooltip texts.
QGroupBox *groupBox(QWidget *p_parent, const char *p_name, const char *p_title)
{
    return named(new QGroupBox(tr(p_title), p_parent), p_name);
}

QLabel *label(QWidget *p_parent, const char *p_name, const char *p_text)
{
    return named(new QLabel(tr(p_text), p_parent), p_name);
}

QCheckBox *checkBox(QWidget *p_parent, const char *p_name, const char *p_text)
{
    return named(new QCheckBox(tr(p_text), p_parent), p_name);
}

// A read-only edit still lets the user select and copy its text, which a disabled one would not.
// The rows with a "..." button use this for their value display.
QLineEdit *lineEdit(QWidget *p_parent, const char *p_name, bool p_readOnly = false)
{
    QLineEdit *edit = named(new QLineEdit(p_parent), p_name);
    edit->setReadOnly(p_readOnly);
    return edit;
}

// Unlike the other helpers this one adds its items untranslated, so callers wrap them in tr()
// where needed and leave unit symbols alone. An empty list gives an empty combo box. Item order
// fixes the index of each entry, so reordering a list changes what a stored or compared index
// means.
QComboBox *comboBox(QWidget *p_parent, const char *p_name, const QStringList &p_items)
{
    QComboBox *combo = named(new QComboBox(p_parent), p_name);
    combo->addItems(p_items);
    return combo;
}

// A null p_tip leaves the button without a tooltip. The width cap of 30 keeps the button narrow,
// so the text field next to it gets the remaining width of the row.
QPushButton *dotsButton(QWidget *p_parent, const char *p_name, const char *p_tip)
{
    QPushButton *button = named(new QPushButton(QStringLiteral("..."), p_parent), p_name);
    if (p_tip)
        button->setToolTip(tr(p_tip));
    button->setMaximumWidth(30);
    return button;
}

// Takes several widgets so that a label or check box and the editor beside it show the same help
// wherever the mouse rests in the row.
void tip(std::initializer_list<QWidget *> p_widgets, const char *p_text)
{
    for (QWidget *widget : p_widgets)
        widget->setToolTip(tr(p_text));
}

// The name rows a general box opens with, in rows 0 to 2: the name, the
// alternative name and the export name, each with its edit (spanning
// p_span columns). Object names are the prefix's ("tf": "tfNameLineEdit"),
// or the plain ones ("nameLineEdit") without a prefix.
void addNameRows(QWidget *p_box, QGridLayout *p_grid, const char *p_prefix, int p_span, const char *p_nameTip,
                 QLabel *&p_label, QLineEdit *&p_name, QCheckBox *&p_alt, QLineEdit *&p_altEdit, QCheckBox *&p_mapping,
                 QLineEdit *&p_mappingEdit)
{
    // A null prefix gives an empty byte array just as "" does, so both select the plain names.
    const QByteArray prefix(p_prefix);
    auto name = [&prefix](const char *p_part) {
        QByteArray part(p_part);
        // Without a prefix the part starts the name and gets a lower-case first letter:
        // "AltUINameCheckBox" becomes "altUINameCheckBox". With "tf" the capital stays and gives
        // "tfAltUINameCheckBox". The part must not be empty, as its first character is read
        // unchecked.
        if (prefix.isEmpty())
            part[0] = char(QChar::toLower(ushort(part.at(0))));
        return prefix + part;
    };
    p_label = label(p_box, name("NameLabel").constData(), "Name:");
    p_name = lineEdit(p_box, name("NameLineEdit").constData());
    // The name tooltip is optional: the text and choice boxes pass null here and get none, while
    // the two rows below have fixed tooltips.
    if (p_nameTip)
        tip({p_label, p_name}, p_nameTip);
    p_alt = checkBox(p_box, name("AltUINameCheckBox").constData(), "Alt. name (UI):");
    p_altEdit = lineEdit(p_box, name("AltUINameLineEdit").constData());
    tip({p_alt, p_altEdit}, "An alternate field name, just for identification in the user interface.");
    p_mapping = checkBox(p_box, name("ExportMappingNameCheckBox").constData(), "Export name:");
    p_mappingEdit = lineEdit(p_box, name("ExportMappingNameLineEdit").constData());
    tip({p_mapping, p_mappingEdit}, "A mapping name used when exporting this form field.");
    // Column 0 holds the captions and the edits start in column 1. The span lets the edits reach
    // over the button column in boxes that also contain rows from addEditRow(), so the right edges
    // line up.
    p_grid->addWidget(p_label, 0, 0);
    p_grid->addWidget(p_name, 0, 1, 1, p_span);
    p_grid->addWidget(p_alt, 1, 0);
    p_grid->addWidget(p_altEdit, 1, 1, 1, p_span);
    p_grid->addWidget(p_mapping, 2, 0);
    p_grid->addWidget(p_mappingEdit, 2, 1, 1, p_span);
}

// A row of a label, a read-only text and a "..." button that edits it, the
// three named p_base + "Label", "LineEdit" and "EditButton".
void addEditRow(QWidget *p_box, QGridLayout *p_grid, int p_row, const char *p_base, const char *p_text,
                const char *p_tip, QLabel *&p_label, QLineEdit *&p_edit, QPushButton *&p_button)
{
    // The suffixes are fixed, so "tfText" yields "tfTextLabel", "tfTextLineEdit" and
    // "tfTextEditButton". The three pointers are returned through references to the caller's
    // members, whose old values are overwritten.
    const QByteArray base(p_base);
    p_label = label(p_box, (base + "Label").constData(), p_text);
    p_edit = lineEdit(p_box, (base + "LineEdit").constData(), true);
    p_button = dotsButton(p_box, (base + "EditButton").constData(), p_tip);
    p_grid->addWidget(p_label, p_row, 0);
    p_grid->addWidget(p_edit, p_row, 1);
    p_grid->addWidget(p_button, p_row, 2);
}

// Spin box for a length in whichever unit is chosen beside it. Values below 0 or above 10000000
// are clamped by the spin box, and values are rounded to four decimals. That is coarse for large
// units: one point is about 0.00035 m and would be held as 0.0004 when given in metres.
QDoubleSpinBox *lengthBox(QWidget *p_parent, const char *p_name)
{
    QDoubleSpinBox *box = named(new QDoubleSpinBox(p_parent), p_name);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setDecimals(4);
    box->setMinimum(0);
    box->setMaximum(10000000);
    return box;
}

} // namespace

// Lists the boxes from top to bottom as they appear in the panel. setupUi() stacks and hides
// exactly what is returned, so a new box has to be added here too; otherwise it would get no place
// in the layout and would not start hidden. The list holds plain pointers and transfers no
// ownership.
QList<QGroupBox *> VyPDFAcroFormFieldPropertiesSideMenu::Form::groupBoxes() const
{
    return {generalCbRbGroupBox, genralGroupBox, generalTfGroupBox, generalChoiceGroupBox, formFieldGroupBox,
            posSizeRotGroupBox,  styleGroupBox,  captionsGroupBox,  choiceGroupBox,        textFieldGroupBox};
}

// Fills an empty panel. Call it once per panel, since p_panel must not have a layout yet and a
// second call would overwrite the member pointers. All widgets end up as descendants of p_panel
// and are deleted with it, so the members must not be used after that. Within each box the
// controls are created in reading order, because Qt's default tab order follows creation rather
// than grid position.
void VyPDFAcroFormFieldPropertiesSideMenu::Form::setupUi(QWidget *p_panel)
{
    p_panel->setObjectName(QStringLiteral("VyPDFAcroFormFieldPropertiesSideMenu"));
    p_panel->resize(430, 696);
    p_panel->setWindowTitle(tr("Form field properties"));
    auto *layout = new QVBoxLayout(p_panel);

    fieldTypeLabel = label(p_panel, "fieldTypeLabel", "[ Field ]");
    // Replaces the text given on creation so that only the word "Field" goes through translation,
    // while the brackets come from the pattern. Code that shows another type can use the same "[
    // %1 ]" pattern.
    fieldTypeLabel->setText(QStringLiteral("[ %1 ]").arg(tr("Field")));
    fieldTypeLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(fieldTypeLabel);

    scrollArea = named(new QScrollArea(p_panel), "scrollArea");
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setLineWidth(0);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets the scroll area resize its contents: the boxes follow the panel's width, and the
    // scrollable height adapts when boxes are shown or hidden.
    scrollArea->setWidgetResizable(true);
    scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Created without a parent; ownership passes to the scroll area with setWidget() near the end
    // of this method.
    scrollAreaWidgetContents = named(new QWidget, "scrollAreaWidgetContents");
    auto *stack = new QVBoxLayout(scrollAreaWidgetContents);
    // The panel's own layout already supplies outer margins, so the inner column adds none.
    stack->setContentsMargins(0, 0, 0, 0);
    QWidget *c = scrollAreaWidgetContents;

    // A single check box or radio button.
    generalCbRbGroupBox = groupBox(c, "generalCbRbGroupBox", "General");
    {
        QGridLayout *g = gridOf(generalCbRbGroupBox);
        QWidget *b = generalCbRbGroupBox;
        groupNameLabel = label(b, "groupNameLabel", "Group name:");
        groupNameComboBox = comboBox(b, "groupNameComboBox", {});
        // The user may type a new group name as well as pick one. With NoInsert a typed name is
        // not added to the list when Enter is pressed, so read the current text rather than the
        // current index, which may still belong to another item.
        groupNameComboBox->setEditable(true);
        groupNameComboBox->setInsertPolicy(QComboBox::NoInsert);
        tip({groupNameLabel, groupNameComboBox},
            "The name of the group this field is belonging to.\nMostly a group consists of several option fields. "
            "\nThis is like the question to several answers.");
        optionNameLabel = label(b, "optionNameLabel", "Option name:");
        optionNameLineEdit = lineEdit(b, "optionNameLineEdit");
        // PDF uses the state name "Off" for a button that is not selected, so an option with that
        // name could not be told apart from no selection. The edit has no validator; the tooltip
        // only informs the user.
        tip({optionNameLabel, optionNameLineEdit},
            "The name of this field or option inside the group.\nThis is like one answer to the question.\nThe name "
            "\"Off\" is reserved and can not be used.");
        exportNameCheckBox = checkBox(b, "exportNameCheckBox", "Export name:");
        exportNameLineEdit = lineEdit(b, "exportNameLineEdit");
        tip({exportNameCheckBox, exportNameLineEdit},
            "By default if this is not checked, the option name serves as value\nwhen exporting the form.\nCheck this "
            "and enter the name if you want to use a different value.\n");
        flagCanToggleOffCheckBox = checkBox(b, "flagCanToggleOffCheckBox", "Toggle to off allowed");
        // The restriction to radio buttons is only stated in the tooltip. The check box is created
        // enabled, and switching it by field type is left to the code that fills the panel.
        tip({flagCanToggleOffCheckBox},
            "If checked, the state of this button can be set to \"Off\" again after it was set to \"On\".\nIf not "
            "checked, at least one button in the group will have the \"On\" state\nafter the user made a "
            "selection.\nThis can only be changed for the radio buttons.\nCheck boxes can be toggled to off by "
            "default.");
        flagUnisonCheckBox = checkBox(b, "flagUnisonCheckBox", "Toggle in unison");
        tip({flagUnisonCheckBox},
            "Toggle buttons in the same group and with the same option name in unison.\nThis can only be changed for "
            "the radio buttons.\nCheck boxes with the same option name are toggled in unison by default.");
        valueCbRbLabel = label(b, "valueCbRbLabel", "Selection:");
        valueCbRbComboBox = comboBox(b, "valueCbRbComboBox", {});
        tip({valueCbRbLabel, valueCbRbComboBox}, "Currently selected option in the group.");
        defaultValueCbRbLabel = label(b, "defaultValueCbRbLabel", "Default:");
        defaultValueCbRbComboBox = comboBox(b, "defaultValueCbRbComboBox", {});
        tip({defaultValueCbRbLabel, defaultValueCbRbComboBox},
            "Default selected option in the group. The default will be set if the form is reset.");
        // Grid rows 3, 4 and 7 are left out. Rows without widgets take no height, so the numbers
        // only determine the order and leave room for later additions.
        g->addWidget(groupNameLabel, 0, 0);
        g->addWidget(groupNameComboBox, 0, 1);
        g->addWidget(optionNameLabel, 1, 0);
        g->addWidget(optionNameLineEdit, 1, 1);
        g->addWidget(exportNameCheckBox, 2, 0);
        g->addWidget(exportNameLineEdit, 2, 1);
        g->addWidget(flagCanToggleOffCheckBox, 5, 0, 1, 2);
        g->addWidget(flagUnisonCheckBox, 6, 0, 1, 2);
        g->addWidget(valueCbRbLabel, 8, 0);
        g->addWidget(valueCbRbComboBox, 8, 1);
        g->addWidget(defaultValueCbRbLabel, 9, 0);
        g->addWidget(defaultValueCbRbComboBox, 9, 1);
    }

    // Push buttons, signatures, other kinds and groups.
    genralGroupBox = groupBox(c, "genralGroupBox", "General");
    {
        QGridLayout *g = gridOf(genralGroupBox);
        QWidget *b = genralGroupBox;
        // This box has just two columns, hence a span of 1. The empty prefix produces the plain
        // object names such as "nameLineEdit".
        addNameRows(b, g, "", 1, "The name of the field.", nameLabel, nameLineEdit, altUINameCheckBox,
                    altUINameLineEdit, exportMappingNameCheckBox, exportMappingNameLineEdit);
    }

    generalTfGroupBox = groupBox(c, "generalTfGroupBox", "General");
    {
        QGridLayout *g = gridOf(generalTfGroupBox);
        QWidget *b = generalTfGroupBox;
        // The span of 2 covers columns 1 and 2, because the text rows below put a "..." button
        // into column 2. The name rows use grid rows 0 to 2, so the rows added next start at 4.
        addNameRows(b, g, "tf", 2, nullptr, tfNameLabel, tfNameLineEdit, tfAltUINameCheckBox, tfAltUINameLineEdit,
                    tfExportMappingNameCheckBox, tfExportMappingNameLineEdit);
        addEditRow(b, g, 4, "tfText", "Text:", "Edit text ...", tfTextLabel, tfTextLineEdit, tfTextEditButton);
        addEditRow(b, g, 5, "tfDefaultText", "Default:", "Edit default text ...", tfDefaultTextLabel,
                   tfDefaultTextLineEdit, tfDefaultTextEditButton);
    }

    generalChoiceGroupBox = groupBox(c, "generalChoiceGroupBox", "General");
    {
        QGridLayout *g = gridOf(generalChoiceGroupBox);
        QWidget *b = generalChoiceGroupBox;
        addNameRows(b, g, "choice", 2, nullptr, choiceNameLabel, choiceNameLineEdit, choiceAltUINameCheckBox,
                    choiceAltUINameLineEdit, choiceExportMappingNameCheckBox, choiceExportMappingNameLineEdit);
        // The entries are shown as read-only text and changed through the button, so this edit
        // never takes typed input.
        addEditRow(b, g, 4, "choiceEntries", "Entries:", "Edit entries", choiceEntriesLabel, choiceEntriesLineEdit,
                   choiceEntriesEditButton);
    }

    formFieldGroupBox = groupBox(c, "formFieldGroupBox", "Form field");
    {
        QGridLayout *g = gridOf(formFieldGroupBox);
        QWidget *b = formFieldGroupBox;
        ffReadOnlyCheckBox = checkBox(b, "ffReadOnlyCheckBox", "Read only");
        tip({ffReadOnlyCheckBox}, "If checked this field can not be modified.");
        ffRequiredCheckBox = checkBox(b, "ffRequiredCheckBox", "Required");
        tip({ffRequiredCheckBox}, "If checked this field must have a value when the form is exported.");
        ffExportCheckBox = checkBox(b, "ffExportCheckBox", "Export");
        tip({ffExportCheckBox},
            "If checked this field is considered when the form is exported.\nOtherwise it is ignored.");
        // Built by hand instead of with addEditRow(), which would name the button
        // "ffActionsEditButton" rather than "ffActionsButton". The columns are the same as in
        // those rows, and the check boxes above span all three.
        ffActionsLabel = label(b, "ffActionsLabel", "Actions:");
        ffActionsLineEdit = lineEdit(b, "ffActionsLineEdit", true);
        ffActionsButton = dotsButton(b, "ffActionsButton", nullptr);
        g->addWidget(ffReadOnlyCheckBox, 0, 0, 1, 3);
        g->addWidget(ffRequiredCheckBox, 1, 0, 1, 3);
        g->addWidget(ffExportCheckBox, 2, 0, 1, 3);
        g->addWidget(ffActionsLabel, 4, 0);
        g->addWidget(ffActionsLineEdit, 4, 1);
        g->addWidget(ffActionsButton, 4, 2);
    }

    posSizeRotGroupBox = groupBox(c, "posSizeRotGroupBox", "Position / Size / Rotation");
    {
        QGridLayout *g = gridOf(posSizeRotGroupBox);
        QWidget *b = posSizeRotGroupBox;
        // All four unit boxes share this list, so an index stands for the same unit in each of
        // them, for example 4 for "pt". The symbols are not translated.
        const QStringList units {QStringLiteral("m"),  QStringLiteral("cm"), QStringLiteral("mm"),
                                 QStringLiteral("in"), QStringLiteral("pt"), QStringLiteral("pica")};
        leftLabel = label(b, "leftLabel", "Left:");
        leftDoubleSpinBox = lengthBox(b, "leftDoubleSpinBox");
        leftUnitComboBox = comboBox(b, "leftUnitComboBox", units);
        topLabel = label(b, "topLabel", "Top:");
        topDoubleSpinBox = lengthBox(b, "topDoubleSpinBox");
        topUnitComboBox = comboBox(b, "topUnitComboBox", units);
        widthLabel = label(b, "widthLabel", "Width:");
        widthDoubleSpinBox = lengthBox(b, "widthDoubleSpinBox");
        widthUnitComboBox = comboBox(b, "widthUnitComboBox", units);
        heightLabel = label(b, "heightLabel", "Height:");
        heightDoubleSpinBox = lengthBox(b, "heightDoubleSpinBox");
        heightUnitComboBox = comboBox(b, "heightUnitComboBox", units);
        rotLabel = label(b, "rotLabel", "Rotation:");
        // The entries go up in steps of 90 degrees, so index times 90 is the angle: index 3 is
        // 270. Keep that order when editing the list. The degree sign is not ASCII, and
        // translation sources are read as UTF-8, so this source has to stay in that encoding.
        rotComboBox = comboBox(b, "rotComboBox",
                               {tr("0° counterclockwise"), tr("90° counterclockwise"), tr("180° counterclockwise"),
                                tr("270° counterclockwise")});
        // Flat list of triples: caption, value, unit. The loop puts entry i into row i / 3 and
        // column i % 3, so widthDoubleSpinBox at index 7 lands in row 2, column 1. Add or remove
        // entries only in threes, or everything after them shifts to the wrong column.
        const QList<QWidget *> rows {leftLabel,         leftDoubleSpinBox, leftUnitComboBox,    topLabel,
                                     topDoubleSpinBox,  topUnitComboBox,   widthLabel,          widthDoubleSpinBox,
                                     widthUnitComboBox, heightLabel,       heightDoubleSpinBox, heightUnitComboBox};
        for (int i = 0; i < rows.size(); ++i)
            g->addWidget(rows.at(i), i / 3, i % 3);
        g->addWidget(rotLabel, 5, 0);
        // A rotation has no unit, so the combo box spans the value and unit columns.
        g->addWidget(rotComboBox, 5, 1, 1, 2);
    }

    styleGroupBox = groupBox(c, "styleGroupBox", "Style");
    {
        QGridLayout *g = gridOf(styleGroupBox);
        QWidget *b = styleGroupBox;
        uiStyleLabel = label(b, "uiStyleLabel", "Look:");
        uiStyleComboBox = comboBox(b, "uiStyleComboBox", {tr("Simple"), tr("Modern")});
        tip({uiStyleLabel, uiStyleComboBox},
            "The look or appearance of the field.\nChoose between simple and modern style.");
        uiCheckShapeLabel = label(b, "uiCheckShapeLabel", "Check shape:");
        // "Default" is kept at index 0, which is also the entry an untouched combo box shows after
        // its items are added.
        uiCheckShapeComboBox = comboBox(
                b, "uiCheckShapeComboBox",
                {tr("Default"), tr("Check"), tr("Circle"), tr("Cross"), tr("Diamond"), tr("Square"), tr("Star")});
        tip({uiCheckShapeLabel, uiCheckShapeComboBox},
            "The shape of the check mark of a check box or radiobutton field.\nCan only be changed if the simple look "
            "is selected.\nIf \"Default\" is choosen, the most appropriate shape is displayed automatically.\n");
        textHAlignLabel = label(b, "textHAlignLabel", "Text align:");
        textHAlignComboBox = comboBox(b, "textHAlignComboBox", {tr("Left"), tr("Centered"), tr("Right")});
        tip({textHAlignLabel, textHAlignComboBox}, "Horizontal alignment of text of the field.");
        fontSizeLabel = label(b, "fontSizeLabel", "Font size:");
        fontSizeComboBox = comboBox(b, "fontSizeComboBox", {});
        // Free sizes can be typed, and NoInsert keeps them out of the list. No validator is set,
        // so the text may be a word such as the "Automatic" named in the tooltip, or no number at
        // all; whoever reads it has to handle a failed conversion.
        fontSizeComboBox->setEditable(true);
        fontSizeComboBox->setInsertPolicy(QComboBox::NoInsert);
        tip({fontSizeLabel, fontSizeComboBox},
            "The font size of text displayed in this field. Unit is point (pt).\nIf \"Automatic\" is choosen, the "
            "font size is determined \nautomatically based on height of the field.");
        textMultilineCheckBox = checkBox(b, "textMultilineCheckBox", "Multiline text");
        tip({textMultilineCheckBox}, "If checked text of this field can spread over several lines.");
        g->addWidget(uiStyleLabel, 0, 0);
        g->addWidget(uiStyleComboBox, 0, 1);
        g->addWidget(uiCheckShapeLabel, 1, 0);
        g->addWidget(uiCheckShapeComboBox, 1, 1);
        g->addWidget(textHAlignLabel, 2, 0);
        g->addWidget(textHAlignComboBox, 2, 1);
        g->addWidget(fontSizeLabel, 3, 0);
        g->addWidget(fontSizeComboBox, 3, 1);
        g->addWidget(textMultilineCheckBox, 4, 0, 1, 2);
    }

    captionsGroupBox = groupBox(c, "captionsGroupBox", "Captions");
    {
        QGridLayout *g = gridOf(captionsGroupBox);
        QWidget *b = captionsGroupBox;
        // In each of the three rows the check box doubles as the row's caption, so no separate
        // label exists. The tooltips are attached to the edits only.
        captionNormalCheckBox = checkBox(b, "captionNormalCheckBox", "Normal:");
        captionNormalLineEdit = lineEdit(b, "captionNormalLineEdit");
        tip({captionNormalLineEdit}, "The label or caption of the button in normal state.");
        captionHoveredCheckBox = checkBox(b, "captionHoveredCheckBox", "Hovered:");
        captionHoveredLineEdit = lineEdit(b, "captionHoveredLineEdit");
        tip({captionHoveredLineEdit}, "The label or caption of the button if the mouse is over it.");
        captionPressedCheckBox = checkBox(b, "captionPressedCheckBox", "Pressed:");
        captionPressedLineEdit = lineEdit(b, "captionPressedLineEdit");
        tip({captionPressedLineEdit}, "The label or caption of the button if it is pressed by mouse.");
        g->addWidget(captionNormalCheckBox, 0, 0);
        g->addWidget(captionNormalLineEdit, 0, 1);
        g->addWidget(captionHoveredCheckBox, 1, 0);
        g->addWidget(captionHoveredLineEdit, 1, 1);
        g->addWidget(captionPressedCheckBox, 2, 0);
        g->addWidget(captionPressedLineEdit, 2, 1);
    }

    choiceGroupBox = groupBox(c, "choiceGroupBox", "Choice field");
    {
        QGridLayout *g = gridOf(choiceGroupBox);
        QWidget *b = choiceGroupBox;
        cfEditableCheckBox = checkBox(b, "cfEditableCheckBox", "Editable");
        tip({cfEditableCheckBox},
            "If checked, text can be entered besides choosing it from a list.\nThis only works with combo boxes.");
        cfSortCheckBox = checkBox(b, "cfSortCheckBox", "Sort entries");
        tip({cfSortCheckBox}, "Sort entries by name, alphabetically.");
        cfMultiSelectCheckBox = checkBox(b, "cfMultiSelectCheckBox", "Multi selection");
        tip({cfMultiSelectCheckBox},
            "If checked, more the one entry can be selected, \notherwise only a single item.\nMulti selection only "
            "works with list boxes.");
        cfSpellCheckingCheckBox = checkBox(b, "cfSpellCheckingCheckBox", "Spell checking");
        tip({cfSpellCheckingCheckBox},
            "If checked, spellchecking is performed on the entered text in this field.\nOtherwise the spellchecker "
            "ignores this field.\nOnly for editable comboboxes.\n( Spell checking is not implemented. )");
        cfCommitOnSelChangeCheckBox = checkBox(b, "cfCommitOnSelChangeCheckBox", "Commit immediatly");
        tip({cfCommitOnSelChangeCheckBox},
            "If checked, value is commited as soon as a selection is made.\nIf not checked, exiting the field is "
            "required to notify the application about a changed value.\nThis can be helpful when triggering actions "
            "immediatly after selection change.");
        // The position in the list is the grid row, so adding or moving a check box here needs no
        // renumbering.
        const QList<QWidget *> rows {cfEditableCheckBox, cfSortCheckBox, cfMultiSelectCheckBox, cfSpellCheckingCheckBox,
                                     cfCommitOnSelChangeCheckBox};
        for (int i = 0; i < rows.size(); ++i)
            g->addWidget(rows.at(i), i, 0);
    }

    textFieldGroupBox = groupBox(c, "textFieldGroupBox", "Text field");
    {
        QGridLayout *g = gridOf(textFieldGroupBox);
        QWidget *b = textFieldGroupBox;
        tfMaxLenCheckBox = checkBox(b, "tfMaxLenCheckBox", "Max. length:");
        tfMaxLenSpinBox = named(new QSpinBox(b), "tfMaxLenSpinBox");
        // The lower bound is 1, so "no limit" cannot be expressed by a value of 0; the unchecked
        // box beside it stands for that, and the number counts only while it is checked. Setting
        // the range first matters for larger start values, as a QSpinBox stops at 99 by default
        // and would clamp them.
        tfMaxLenSpinBox->setRange(1, 999999);
        tfMaxLenSpinBox->setValue(10);
        tip({tfMaxLenCheckBox, tfMaxLenSpinBox},
            "The maximum of allowed characters in this text field.\nIf unchecked, no limit applies.");
        tfPasswordCheckBox = checkBox(b, "tfPasswordCheckBox", "Password");
        tip({tfPasswordCheckBox},
            "If checked, this field becomes a password text field and all entered characters are represented as a "
            "star ( \"*\" ).");
        tfCombsCheckBox = checkBox(b, "tfCombsCheckBox", "Combs");
        tip({tfCombsCheckBox},
            "If checked, this text field is partitioned in equally spaced combs for each character.\nSpecifying a "
            "maximum length is mandatory in this case.");
        tfFileSelectCheckBox = checkBox(b, "tfFileSelectCheckBox", "File selection");
        tip({tfFileSelectCheckBox}, "If checked, this field serves for entering a file path.");
        tfScrollsCheckBox = checkBox(b, "tfScrollsCheckBox", "Scrolls");
        tip({tfScrollsCheckBox},
            "If checked, scrolling is used and more text than fits in the field can be entered.\nIf unchecked, no "
            "more text is accepted if the field is full.");
        tfSpellCheckingCheckBox = checkBox(b, "tfSpellCheckingCheckBox", "Spell checking");
        tip({tfSpellCheckingCheckBox},
            "If checked, spellchecking is performed on the entered text in this field.\nOtherwise the spellchecker "
            "ignores this field.\n( Spell checking is not implemented. )");
        tfRichTextCheckBox = checkBox(b, "tfRichTextCheckBox", "Rich text");
        tip({tfRichTextCheckBox},
            "If checked, rich text formatting is allowed in this text field.\n( Rich text formatting is not "
            "supported. )");
        // Only the maximum length row uses both columns; the other check boxes span them so that
        // their longer texts do not widen the caption column.
        g->addWidget(tfMaxLenCheckBox, 0, 0);
        g->addWidget(tfMaxLenSpinBox, 0, 1);
        g->addWidget(tfPasswordCheckBox, 1, 0, 1, 2);
        g->addWidget(tfCombsCheckBox, 2, 0, 1, 2);
        g->addWidget(tfFileSelectCheckBox, 3, 0, 1, 2);
        g->addWidget(tfScrollsCheckBox, 4, 0, 1, 2);
        g->addWidget(tfSpellCheckingCheckBox, 5, 0, 1, 2);
        g->addWidget(tfRichTextCheckBox, 8, 0, 1, 2);
    }

    // Runs after all boxes exist, since the list is built from the member pointers. A hidden box
    // takes no space in the layout, so whichever boxes are shown later close up without gaps. Four
    // of them carry the title "General", each for other kinds of field, so showing more than one
    // would repeat that heading.
    for (QGroupBox *box : groupBoxes()) {
        stack->addWidget(box);
        box->setVisible(false);
    }
    // Must come after the boxes: the stretch takes up spare height at the bottom and keeps the
    // visible boxes together at the top.
    stack->addStretch(1);
    // Set only after the contents have their layout, because Qt requires the layout to be in place
    // before setWidget() for the widget to show up. The scroll area owns the contents from here
    // on.
    scrollArea->setWidget(scrollAreaWidgetContents);
    layout->addWidget(scrollArea);

    // Created without a parent and taken over by the panel's layout in the addLayout() call below.
    // The leading stretch pushes both buttons to the right edge.
    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("botHL"));
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch(1);
    applyButton = named(new QPushButton(tr("Apply"), p_panel), "applyButton");
    applyButton->setIcon(loadIcon(QStringLiteral(":/img/misc/checkbox_tick_24x24.png")));
    applyButton->setIconSize(QSize(24, 24));
    // Both buttons get the same fixed height, so they line up even though their icon sizes differ.
    applyButton->setFixedHeight(30);
    revertButton = named(new QPushButton(tr("Revert"), p_panel), "revertButton");
    revertButton->setIcon(loadIcon(QStringLiteral(":/img/misc/revert_24x24.png")));
    revertButton->setIconSize(QSize(24, 26));
    revertButton->setFixedHeight(30);
    bottom->addWidget(applyButton);
    bottom->addWidget(revertButton);
    layout->addLayout(bottom);
}
