/*
 * Stores the view model and the moved-in OpenURL, and supplies a translatable title.
 */
#include "ui/SettingsView.h"

SettingsView::SettingsView(AppViewModel *viewModel, OpenURL openURL, QWidget *parent)
    : Screen(parent)
    , m_viewModel(viewModel)
    , m_openURL(std::move(openURL))
{
}

QString SettingsView::navigationTitle() const
{
    return tr("Settings");
}
