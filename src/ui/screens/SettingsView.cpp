#include "ui/screens/SettingsView.h"

#include "state/AppViewModel.h"
#include "stores/AddressSecret.h"
#include "stores/AppSettings.h"
#include "stores/LoginStart.h"
#include "stores/SettingsKeys.h"
#include "ui/style/ShownText.h"
#include "ui/style/Style.h"
#include "ui/style/StyledLabel.h"
#include "ui/views/ElidedValueLabel.h"
#include "ui/views/OfflineBanner.h"
#include "ui/wiring/PanelHost.h"
#include "ui/wiring/RedrawCoalescer.h"
#include "update/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The widest the form grows; beyond it labels and values drift too far apart to read as pairs.
constexpr int formMaximumWidth = 640;

QFormLayout *addGroup(QVBoxLayout *column, const QString &title, const QString &objectName)
{
    auto *group = new QGroupBox(title);
    group->setObjectName(objectName);
    auto *form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(group);
    return form;
}

// A value of a labelled row: trailing, plain text as given, selectable so it can be copied.
QLabel *addValueRow(QFormLayout *form, const QString &label, const QString &objectName)
{
    auto *value = new QLabel;
    value->setObjectName(objectName);
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setWordWrap(true);
    value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    form->addRow(label, value);
    return value;
}

// A button on a row of its own, at its natural width on the leading side.
QPushButton *addButtonRow(QFormLayout *form, const QString &title, const QString &objectName)
{
    auto *button = new QPushButton(title);
    button->setObjectName(objectName);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setAutoDefault(false);
    form->addRow(button);
    return button;
}

// The values an option offers, by their labels; each item's data is the value.
template<typename Value, std::size_t Count>
QComboBox *choiceBox(const SettingsKeys::Option<Value, Count> &option, const QString &objectName)
{
    auto *box = new QComboBox;
    box->setObjectName(objectName);
    for (const SettingsKeys::Choice<Value> &choice : option.choices)
        box->addItem(option.label(choice), int(choice.value));
    return box;
}

// Shows the item of `value`.
void showChoice(QComboBox *box, int value)
{
    box->setCurrentIndex(box->findData(value));
}

// A button title shows an ampersand only when it is doubled.
QString literalButtonText(QString text)
{
    return text.replace(u'&', u"&&"_s);
}

} // namespace

SettingsView::SettingsView(AppViewModel *viewModel, OpenURL openURL, QWidget *parent)
    : Screen(parent)
    , m_viewModel(viewModel)
    , m_openURL(std::move(openURL))
{
    setWindowTitle(navigationTitle());
    QVBoxLayout *column = buildColumn();
    buildUpdatesGroup(column);
    buildBackendGroup(column);
    buildDesktopGroup(column);
    buildNotificationsGroup(column);
    buildStatusGroup(column);
    buildAboutGroup(column);
    column->addStretch();

    showBaseURL();
    redraw();
    new RedrawCoalescer(
        m_viewModel, [this] { redraw(); }, this);
}

QVBoxLayout *SettingsView::buildColumn()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"settingsScrollArea"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form's fields and buttons take the focus; the area itself would be
    // a silent stop of the keyboard.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto *content = new QWidget;
    content->setObjectName(u"settingsForm"_s);
    content->setMaximumWidth(formMaximumWidth);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(16);
    auto *centring = new QWidget;
    auto *centringLayout = new QHBoxLayout(centring);
    centringLayout->addStretch();
    centringLayout->addWidget(content, 1000);
    centringLayout->addStretch();
    scroll->setWidget(centring);
    // The form sits on the detail area's own background.
    scroll->viewport()->setAutoFillBackground(false);
    centring->setAutoFillBackground(false);
    return column;
}

void SettingsView::buildUpdatesGroup(QVBoxLayout *column)
{
    m_updatesForm = addGroup(column, tr("Updates"), u"updatesGroup"_s);
    m_currentVersionValue = addValueRow(m_updatesForm, tr("Current version"), u"currentVersionValueLabel"_s);
    m_latestValue = addValueRow(m_updatesForm, tr("Latest"), u"latestValueLabel"_s);
    m_downloadButton = addButtonRow(m_updatesForm, QString(), u"downloadButton"_s);
    // What the last check found out when it offers nothing: up to date, failed,
    // or that this build never checks.
    m_upToDate = new StyledLabel(QString(), TextStyle::body, QFont::Normal, Foreground::secondary);
    m_upToDate->setObjectName(u"upToDateLabel"_s);
    m_updatesForm->addRow(m_upToDate);
    m_checkButton = addButtonRow(m_updatesForm, tr("Check for updates"), u"checkForUpdatesButton"_s);
    // What each control does, for assistive technology.
    m_downloadButton->setAccessibleDescription(tr("Opens the download of the newer version in the browser"));
    m_checkButton->setAccessibleDescription(tr("Looks for a newer version now"));

    // The check belongs to the state, not to this screen: leaving the screen
    // doesn't cancel it. Each click starts one more; the state copes with overlap.
    AppViewModel *state = m_viewModel;
    connect(m_checkButton, &QPushButton::clicked, state, [state] { state->checkForUpdates(); });
    connect(m_downloadButton, &QPushButton::clicked, this, &SettingsView::openDownload);
}

void SettingsView::buildBackendGroup(QVBoxLayout *column)
{
    m_backendForm = addGroup(column, tr("Backend"), u"backendGroup"_s);
    // Made with the address in it: setting a text moves the caret, and a
    // caret that moves before the field has the focus makes screen readers
    // take the field for known and say nothing when it gets the focus.
    m_baseURLField = new QLineEdit(m_viewModel->settings().baseURL());
    m_baseURLField->setObjectName(u"baseUrlLineEdit"_s);
    m_baseURLField->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_backendForm->addRow(tr("Base URL"), m_baseURLField);
    // What the settings file did not keep, right under what was typed.
    m_storeProblem = new QLabel;
    m_storeProblem->setObjectName(u"storeProblemLabel"_s);
    m_storeProblem->setTextFormat(Qt::PlainText);
    m_storeProblem->setWordWrap(true);
    m_storeProblem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_backendForm->addRow(m_storeProblem);
    auto *resetButton = addButtonRow(m_backendForm, tr("Reset to default"), u"resetButton"_s);
    auto *reconnectButton = addButtonRow(m_backendForm, tr("Reconnect"), u"reconnectButton"_s);
    m_refreshChoice = choiceBox(SettingsKeys::refreshMinutes, u"refreshComboBox"_s);
    m_backendForm->addRow(tr("Refresh automatically"), m_refreshChoice);
    m_offlineChoice = choiceBox(SettingsKeys::offlineShows, u"offlineFiguresComboBox"_s);
    m_backendForm->addRow(tr("When the backend can't be reached, show"), m_offlineChoice);
    // Why the figures chosen above could not be kept, right under the choice.
    m_keepProblem = new QLabel;
    m_keepProblem->setObjectName(u"keepProblemLabel"_s);
    m_keepProblem->setTextFormat(Qt::PlainText);
    m_keepProblem->setWordWrap(true);
    m_keepProblem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_backendForm->addRow(m_keepProblem);
    // Whether a lost network is noticed coming back.
    m_networkReports = new StyledLabel(QString(), TextStyle::caption, QFont::Normal, Foreground::secondary);
    m_networkReports->setObjectName(u"networkReportsLabel"_s);
    m_networkReports->setWordWrap(true);
    m_backendForm->addRow(m_networkReports);
    // What each control does, for assistive technology.
    m_baseURLField->setAccessibleDescription(tr("The address of the Orvane ERP backend"));
    resetButton->setAccessibleDescription(tr("Puts back the default address"));
    reconnectButton->setAccessibleDescription(tr("Loads the data again from the address above"));

    // The load belongs to the state, not to this screen: leaving the screen
    // doesn't cancel it. Each call starts one more; the state copes with overlap.
    AppViewModel *state = m_viewModel;
    connect(reconnectButton, &QPushButton::clicked, state, [state] { state->load(); });
    // Enter in the address field reconnects, as a dialog's default button would.
    connect(m_baseURLField, &QLineEdit::returnPressed, state, [state] {
        state->settings().finishTyping();
        state->load();
    });
    connect(m_refreshChoice, &QComboBox::activated, this,
            [this](int index) { m_viewModel->settings().setRefreshMinutes(m_refreshChoice->itemData(index).toInt()); });
    connect(m_offlineChoice, &QComboBox::activated, this, [this](int index) {
        m_viewModel->settings().setOfflineFigures(
            AppSettings::OfflineFigures(m_offlineChoice->itemData(index).toInt()));
    });
    connect(resetButton, &QPushButton::clicked, this,
            [this] { m_viewModel->settings().setBaseURL(SettingsKeys::baseURL.defaultValue); });

    // Every keystroke goes straight to the setting. Only the user's edits do:
    // text put in by showBaseURL() writes nothing back.
    connect(m_baseURLField, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_viewModel->settings().typeBaseURL(text); });
    // What is stored, shown as it changes, wherever the change came from.
    const AppSettings *settings = &m_viewModel->settings();
    connect(settings, &AppSettings::baseURLChanged, this, &SettingsView::showBaseURL);
    connect(settings, &AppSettings::secretSettled, this, &SettingsView::showBaseURL);
    connect(settings, &AppSettings::refreshMinutesChanged, this,
            [this](int minutes) { showChoice(m_refreshChoice, minutes); });
    connect(settings, &AppSettings::offlineFiguresChanged, this,
            [this](AppSettings::OfflineFigures figures) { showChoice(m_offlineChoice, int(figures)); });
    connect(settings, &AppSettings::storeProblemsChanged, this, &SettingsView::showStoreProblems);
    // A password in the address shows only while the field is being edited.
    m_baseURLField->installEventFilter(this);
}

void SettingsView::buildDesktopGroup(QVBoxLayout *column)
{
    m_desktopForm = addGroup(column, tr("Desktop"), u"desktopGroup"_s);
    // The box says what checking it does.
    m_keepInPanel = new QCheckBox(SettingsKeys::keepInPanel.label(SettingsKeys::keepInPanel.choices[1]));
    m_keepInPanel->setObjectName(u"keepInPanelCheckBox"_s);
    m_keepInPanel->setAccessibleDescription(
        tr("Closing the window leaves the figures loading and the count of what is new in the panel"));
    m_desktopForm->addRow(m_keepInPanel);
    m_startAtLogin = new QCheckBox(tr("Start at login"));
    m_startAtLogin->setObjectName(u"startAtLoginCheckBox"_s);
    m_startAtLogin->setAccessibleDescription(tr("Starts the application in the panel when you log in"));
    // The file is the state: read once here and again after each change.
    m_startAtLogin->setChecked(LoginStart::isEnabled());
    m_desktopForm->addRow(m_startAtLogin);
    m_loginStartProblem = new QLabel;
    m_loginStartProblem->setObjectName(u"loginStartProblemLabel"_s);
    m_loginStartProblem->setTextFormat(Qt::PlainText);
    m_loginStartProblem->setWordWrap(true);
    m_loginStartProblem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_desktopForm->addRow(m_loginStartProblem);
    m_desktopForm->setRowVisible(m_loginStartProblem, false);

    // Only the user's clicks write: what redraw() shows writes nothing back.
    connect(m_keepInPanel, &QCheckBox::clicked, this,
            [this](bool keep) { m_viewModel->settings().setKeepInPanel(keep); });
    connect(m_startAtLogin, &QCheckBox::clicked, this, &SettingsView::setStartAtLogin);
}

void SettingsView::setStartAtLogin(bool start)
{
    const std::optional<QString> problem = start ? LoginStart::enable() : LoginStart::disable();
    m_startAtLogin->setChecked(LoginStart::isEnabled());
    m_loginStartProblem->setText(problem.value_or(QString()));
    m_desktopForm->setRowVisible(m_loginStartProblem, problem.has_value());
}

void SettingsView::setPanelHost(PanelHost *host)
{
    if (m_panelHost)
        disconnect(m_panelHost, nullptr, this, nullptr);
    m_panelHost = host;
    if (host)
        connect(host, &PanelHost::presenceChanged, this, &SettingsView::redraw);
    redraw();
}

void SettingsView::buildNotificationsGroup(QVBoxLayout *column)
{
    QFormLayout *form = addGroup(column, tr("Notifications"), u"notificationsGroup"_s);
    auto *checks = new QWidget;
    auto *checkColumn = new QVBoxLayout(checks);
    checkColumn->setContentsMargins(0, 0, 0, 0);
    const QString heading = tr("Notify me of new entries in");
    for (AppSection section : AppSection::allCases()) {
        auto *check = new QCheckBox(section.title());
        check->setObjectName(u"notify"_s + section.rawValue() + u"CheckBox"_s);
        check->setAccessibleDescription(heading);
        checkColumn->addWidget(check);
        m_notifyChecks.append(check);
        connect(check, &QCheckBox::clicked, this, [this] {
            QList<AppSection> chosen;
            for (qsizetype i = 0; i < m_notifyChecks.size(); ++i) {
                if (m_notifyChecks.at(i)->isChecked())
                    chosen.append(AppSection::allCases().at(size_t(i)));
            }
            m_viewModel->settings().setNotifyNewEntries(chosen);
        });
    }
    form->addRow(heading, checks);
    m_notificationsUnavailable = new StyledLabel(tr("Notifications can't be shown on this desktop."),
                                                 TextStyle::caption, QFont::Normal, Foreground::secondary);
    m_notificationsUnavailable->setObjectName(u"notificationsUnavailableLabel"_s);
    m_notificationsUnavailable->setWordWrap(true);
    m_notificationsUnavailable->hide();
    form->addRow(m_notificationsUnavailable);
    connect(&m_viewModel->settings(), &AppSettings::notifyNewEntriesChanged, this, &SettingsView::showNotified);
    showNotified();
}

void SettingsView::showNotified()
{
    const QList<AppSection> notified = m_viewModel->settings().notifyNewEntries();
    for (qsizetype i = 0; i < m_notifyChecks.size(); ++i)
        m_notifyChecks.at(i)->setChecked(notified.contains(AppSection::allCases().at(size_t(i))));
}

void SettingsView::setNotificationsAvailable(bool available)
{
    m_notificationsUnavailable->setVisible(!available);
}

void SettingsView::buildStatusGroup(QVBoxLayout *column)
{
    m_statusForm = addGroup(column, tr("Status"), u"statusGroup"_s);
    m_connectionValue = addValueRow(m_statusForm, tr("Connection"), u"connectionValueLabel"_s);
    m_detailValue = addValueRow(m_statusForm, tr("Detail"), u"detailValueLabel"_s);
    // Which address the connection's state belongs to. It may be of any
    // length: it is cut rather than its label.
    m_addressValue = new ElidedValueLabel;
    m_addressValue->setObjectName(u"triedAddressValueLabel"_s);
    m_addressValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_statusForm->addRow(tr("Tried address"), m_addressValue);
}

void SettingsView::buildAboutGroup(QVBoxLayout *column)
{
    QFormLayout *aboutForm = addGroup(column, tr("About"), u"aboutGroup"_s);
    addValueRow(aboutForm, tr("App"), u"appValueLabel"_s)->setText(Theme::appName());
    addValueRow(aboutForm, tr("Version"), u"aboutVersionValueLabel"_s)->setText(Theme::currentVersion());
}

void SettingsView::focusBaseURL()
{
    // Not a Tab or shortcut reason, which would select the text before the
    // focus is told, and screen readers would move there silently.
    m_baseURLField->setFocus(Qt::OtherFocusReason);
}

QString SettingsView::navigationTitle() const
{
    return tr("Settings");
}

void SettingsView::showStoreProblems()
{
    const QStringList problems = m_viewModel->settings().storeProblems();
    m_storeProblem->setText(problems.join(u'\n'));
    m_backendForm->setRowVisible(m_storeProblem, !problems.isEmpty());
}

void SettingsView::redraw()
{
    showStoreProblems();

    m_currentVersionValue->setText(Theme::currentVersion());

    const std::optional<AppUpdate> &update = m_viewModel->update();
    const std::optional<QUrl> link = update ? update->downloadLink() : std::nullopt;

    m_latestValue->setText(update ? shownText(update->version) : QString());
    m_updatesForm->setRowVisible(m_latestValue, update.has_value());
    // The button opens the link of the update it was drawn for.
    m_downloadLink = link.value_or(QUrl());
    m_downloadButton->setText(update ? tr("Download v%1").arg(literalButtonText(update->version)) : QString());
    m_updatesForm->setRowVisible(m_downloadButton, link.has_value());
    QString outcome;
    if (!m_viewModel->checksForUpdates()) {
        outcome = tr("Updates are not checked in this build.");
    } else if (!update && m_viewModel->updateCheck() == UpdateService::CheckResult::upToDate) {
        outcome = tr("You're up to date.");
    } else if (!update && m_viewModel->updateCheck() == UpdateService::CheckResult::failed) {
        outcome = tr("Couldn't check for updates.");
    }
    m_upToDate->setText(outcome);
    m_updatesForm->setRowVisible(m_upToDate, !outcome.isEmpty());
    m_updatesForm->setRowVisible(m_checkButton, m_viewModel->checksForUpdates());
    m_checkButton->setText(m_viewModel->isCheckingForUpdates() ? tr("Checking for updates…") : tr("Check for updates"));

    const bool offline = m_viewModel->isOffline();
    const std::optional<QString> &message = m_viewModel->errorMessage();
    // Nothing is known about the connection while a load waits for its answer.
    const bool connecting = m_viewModel->isAnyLoadRunning() || !m_viewModel->hasLoaded();
    // An address edited since the shown outcome has not been tried: the
    // outcome belongs to the address it names, not to the one in the field.
    const std::optional<QString> &tried = m_viewModel->loadedAddress();
    const bool untried = !connecting && tried
        && trimmedAddress(*tried) != trimmedAddress(m_viewModel->settings().baseURL());
    const std::optional<QDateTime> &figures = m_viewModel->offlineFiguresReceived();
    m_connectionValue->setText(connecting    ? tr("Connecting…")
                                   : untried ? tr("Not tried yet")
                                   : offline && figures
                                   ? tr("Offline (figures of %1)").arg(OfflineBanner::receivedWhen(*figures))
                                   : offline ? tr("Offline (demo)")
                                             : tr("Connected"));

    const AppSettings &settings = m_viewModel->settings();
    showChoice(m_refreshChoice, settings.refreshMinutes());
    showChoice(m_offlineChoice, int(settings.offlineFigures()));
    const std::optional<QString> &keepProblem = m_viewModel->keepProblem();
    m_keepProblem->setText(keepProblem.value_or(QString()));
    m_backendForm->setRowVisible(m_keepProblem, keepProblem.has_value());
    m_keepInPanel->setChecked(settings.keepInPanel());
    m_desktopForm->setRowVisible(m_keepInPanel, m_panelHost && m_panelHost->isPresent());
    const std::optional<bool> reported = m_viewModel->isNetworkReported();
    m_networkReports->setText(!reported ? QString()
                                  : *reported
                                  ? tr("Loads again by itself when the system reports the network back.")
                                  : tr("The system doesn't report the network's state: use Reconnect once it "
                                       "is back."));
    m_backendForm->setRowVisible(m_networkReports, reported.has_value());
    const bool showDetail = !untried && offline && message.has_value();
    m_detailValue->setText(showDetail ? shownText(*message) : QString());
    m_statusForm->setRowVisible(m_detailValue, showDetail);
    // A password in the tried address is never shown.
    m_addressValue->setValue(!connecting && tried ? shownText(AddressSecret::masked(*tried)) : QString());
    m_statusForm->setRowVisible(m_addressValue, !connecting && tried.has_value());
}

void SettingsView::showBaseURL()
{
    const QString stored = m_viewModel->settings().baseURL();
    const QString shown = m_baseURLField->hasFocus() ? stored : AddressSecret::masked(stored);
    // Equal while the user types: leave the field and its cursor alone.
    if (m_baseURLField->text() != shown)
        m_baseURLField->setText(shown);
    // Whether the shown outcome belongs to this address.
    redraw();
}

bool SettingsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_baseURLField && event->type() == QEvent::FocusOut) {
        // Leaving the field ends the typing; another window coming forward
        // (a password manager, say) does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_viewModel->settings().finishTyping();
    }
    if (watched == m_baseURLField && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        showBaseURL();
    return Screen::eventFilter(watched, event);
}

void SettingsView::openDownload()
{
    if (m_downloadLink.isValid() && m_openURL)
        m_openURL(m_downloadLink);
}
