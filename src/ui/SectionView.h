/*
 * Titles a section's screen with the section's raw value, which reaches the toolbar as it stands,
 * and offers the refresh control.
 */
#pragma once

#include "model/AppSection.h"
#include "ui/Screen.h"

class AppViewModel;

// Placeholder until the section screen is built.
class SectionView : public Screen
{
    Q_OBJECT

public:
    SectionView(AppViewModel *viewModel, AppSection section, QWidget *parent = nullptr);

    QString navigationTitle() const override { return m_section.rawValue(); }
    bool canRefresh() const override { return true; }

private:
    AppViewModel *m_viewModel;
    AppSection m_section;
};
