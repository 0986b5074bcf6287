#pragma once

#include <QTimer>
#include <QWidget>

#include <memory>

class VySettings;

// The content of the settings dialog: eleven categories of preferences on
// the left, their pages on the right, "Restore defaults", "Apply" and
// "Close" below. The controls edit a working copy of the application's
// settings store (a store without a file); the application's store changes
// only through Apply and through Close answered with Yes, and then with all
// the dialog's keys at once. A change timer writes the controls into the
// working copy twice a second and enables the buttons where a difference
// remains. The slots are connected to the controls by object name.
class VySettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VySettingsWidget(QWidget *p_parent = nullptr);
    ~VySettingsWidget() override;

    // Shows the store's values in the controls; nothing for a null store.
    void loadFromSettings(VySettings *p_settings);
    // Writes the controls into the store. False for a null store, when
    // "Custom" is chosen with a name of blanks only (nothing is written; for
    // the application's store a message says so) and true otherwise.
    bool saveToSettings(VySettings *p_settings);
    // Refills the font folder list: the font scan's fixed folders greyed
    // out, then the store's "font/extra_font_dirs".
    void loadFontFolderList(VySettings *p_settings);
    // System account: the account name, read-only; otherwise empty and
    // editable.
    void updateUserNameField(VySettings *p_settings);
    // Appends a folder of the user's to the font folder list and makes it
    // current; a path holding "|", the stored list's separator, is refused
    // with a message.
    bool addFontFolder(const QString &p_path);

    // The dialog's working copy; null without an application store.
    VySettings *workingCopy() const { return m_workingCopy.get(); }
    QTimer *changeTimer() { return &m_changeTimer; }

    // Font folder items carry their path and recursive flag in these roles.
    static constexpr int FontDirPathRole = Qt::UserRole + 1;
    static constexpr int FontDirRecursiveRole = Qt::UserRole + 2;

    // The list item text of a font folder.
    static QString fontFolderText(const QString &p_path, bool p_recursive);
    // The stored form of a list of (path, recursive) folders.
    static QString joinFontFolders(const QList<QPair<QString, bool>> &p_folders);

public slots:
    void on_categoryListWidget_currentRowChanged(int p_row);
    void on_closeButton_clicked();
    void on_applyButton_clicked();
    void on_userNameTypeComboBox_currentIndexChanged(int p_index);
    void on_viewRenderAsyncCheckBox_toggled(bool p_checked);
    void on_restoreDefaultsButton_clicked();
    void onSettingsChangedTimerTimeout();
    void on_viewMenuTopVisibleCheckBox_stateChanged(int p_state);
    void on_viewMenuLeftVisibleCheckBox_stateChanged(int p_state);
    void on_viewMenuRightVisibleCheckBox_stateChanged(int p_state);
    void on_fontDirsAddButton_clicked();
    void on_fontDirsRemoveButton_clicked();
    void on_fontDirsListWidget_currentRowChanged(int p_row);
    void on_fontDirsRecursiveCheckBox_clicked(bool p_checked);

private:
    struct Ui;

    static VySettings *applicationSettings();
    // Writes every control into the store without the user name check.
    void writeControls(VySettings *p_settings) const;
    bool customNameMissing() const;
    // Working copy, then the application's store; both buttons off.
    bool apply();
    void closeDialog();
    int ask(const QString &p_title, const QString &p_text, int p_buttons, int p_icon);

    std::unique_ptr<Ui> m_ui;
    std::unique_ptr<VySettings> m_workingCopy;
    QTimer m_changeTimer;
};
