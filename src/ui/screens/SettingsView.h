#pragma once

#include "ui/screens/Screen.h"
#include "ui/wiring/LinkOpener.h"

class AppViewModel;
class ElidedValueLabel;
class PanelHost;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The settings form: the update check, the backend address, the connection
// status and what the application is. Shows the application state and writes
// only the backend address; its buttons start loads and update checks that
// outlive the screen.
class SettingsView : public Screen
{
    Q_OBJECT

public:
    SettingsView(AppViewModel *viewModel, OpenURL openURL, QWidget *parent = nullptr);

    QString navigationTitle() const override;
    // Puts the focus into the backend address field.
    void focusBaseURL();
    // Keeping the application in the panel is offered while `host` says the
    // desktop has a panel; never without one.
    void setPanelHost(PanelHost *host);
    // Whether the desktop can show notifications; Settings says when it can't.
    void setNotificationsAvailable(bool available);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The form's column, centred in a scroll area; the groups go into it
    // from top to bottom.
    QVBoxLayout *buildColumn();
    void buildUpdatesGroup(QVBoxLayout *column);
    void buildBackendGroup(QVBoxLayout *column);
    void buildDesktopGroup(QVBoxLayout *column);
    void buildNotificationsGroup(QVBoxLayout *column);
    void showNotified();
    void buildStatusGroup(QVBoxLayout *column);
    void buildAboutGroup(QVBoxLayout *column);
    void redraw();
    void showBaseURL();
    void showStoreProblems();
    void openDownload();
    void setStartAtLogin(bool start);

    AppViewModel *m_viewModel;
    OpenURL m_openURL;
    QUrl m_downloadLink; // of the update the button was last drawn for

    QFormLayout *m_updatesForm = nullptr;
    QFormLayout *m_statusForm = nullptr;
    QLabel *m_currentVersionValue = nullptr;
    QLabel *m_latestValue = nullptr;
    QPushButton *m_downloadButton = nullptr;
    QLabel *m_upToDate = nullptr;
    QPushButton *m_checkButton = nullptr;
    QLineEdit *m_baseURLField = nullptr;
    QLabel *m_storeProblem = nullptr;
    QFormLayout *m_backendForm = nullptr;
    QComboBox *m_refreshChoice = nullptr;
    QComboBox *m_offlineChoice = nullptr;
    QLabel *m_keepProblem = nullptr;
    QLabel *m_networkReports = nullptr;
    QLabel *m_connectionValue = nullptr;
    QLabel *m_detailValue = nullptr;
    ElidedValueLabel *m_addressValue = nullptr;
    QFormLayout *m_desktopForm = nullptr;
    QCheckBox *m_keepInPanel = nullptr;
    QCheckBox *m_startAtLogin = nullptr;
    QLabel *m_loginStartProblem = nullptr;
    PanelHost *m_panelHost = nullptr;
    QList<QCheckBox *> m_notifyChecks; // one per section, in section order
    QLabel *m_notificationsUnavailable = nullptr;
};
