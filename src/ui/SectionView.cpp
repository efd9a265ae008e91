/*
 * Stores the view model and section it is given.
 */
#include "ui/SectionView.h"

SectionView::SectionView(AppViewModel *viewModel, AppSection section, QWidget *parent)
    : Screen(parent)
    , m_viewModel(viewModel)
    , m_section(section)
{
}
