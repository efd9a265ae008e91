#pragma once

#include "ui/LinkOpener.h"
#include "ui/Screen.h"

class AppViewModel;

// Placeholder until the settings screen is built.
class SettingsView : public Screen
{
    Q_OBJECT

public:
    SettingsView(AppViewModel *viewModel, OpenURL openURL, QWidget *parent = nullptr);

    QString navigationTitle() const override;

private:
    AppViewModel *m_viewModel;
    OpenURL m_openURL;
};
