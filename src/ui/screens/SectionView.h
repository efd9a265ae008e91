#pragma once

#include "model/AppSection.h"
#include "ui/screens/Screen.h"
#include "ui/style/StyledLabel.h"

class AppViewModel;
class QLabel;
class QStackedLayout;
class QTableView;
class SectionListModel;
class StyledLabel;

// Every entry of one section of the current snapshot, as a plain list, or a
// placeholder when the section has none. Redraws from the application state
// whenever it announces a change; the window's toolbar offers the refresh.
class SectionView : public Screen
{
    Q_OBJECT

public:
    SectionView(AppViewModel *viewModel, AppSection section, QWidget *parent = nullptr);

    QString navigationTitle() const override { return m_section.rawValue(); }
    bool canRefresh() const override { return true; }

    AppSection section() const { return m_section; }

    // "No Orders yet", "New orders will appear here.": the noun with an "s".
    static QString placeholderTitle(AppSection section);
    static QString placeholderDescription(AppSection section);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *makeList();
    QWidget *makePlaceholder();
    void redraw();
    void restyle();

    AppViewModel *m_viewModel;
    AppSection m_section;
    QStackedLayout *m_pages = nullptr;
    SectionListModel *m_model = nullptr;
    QTableView *m_list = nullptr;
    QWidget *m_placeholder = nullptr;
    QLabel *m_placeholderIcon = nullptr;
};
