// SPDX-License-Identifier: GPL-3.0-or-later
// The console's ticket preview side: the plug-in's preview size and company
// names, the toggle that opens the pane, its menu and its copy.
#include "windows/console/ConsoleWindow.h"

#include "platform/Platform.h"
#include "ticket/PluginSetup.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

bool ConsoleWindow::useTicketPlugin(const QString& path)
{
    const std::optional<ticketplugin::PreviewSetup> setup = ticketplugin::previewSetup(path);
    if (!setup)
        return false;
    useTicketPlugin(*setup);
    return true;
}

void ConsoleWindow::useTicketPlugin(const ticketplugin::PreviewSetup& setup)
{
    ticketPreview->resize(setup.previewSize);
    // Adding to an empty list would select its first entry; the list keeps
    // "nothing chosen" (-1) until the user picks a company.
    const int selected = companyList->currentIndex();
    companyList->addItems(setup.companyNames);
    companyList->setCurrentIndex(selected);
}

void ConsoleWindow::connectPreviewPane()
{
    connect(previewToggle, &QAbstractButton::toggled, this, [this](bool open) {
        const QRect narrowFrame = frameGeometry();
        // The old outer widths, 600 and 359 pixels, less the border.
        setFixedWidth((open ? 600 : 359) - kBorderWidth);
        if (open)
            widenWithinScreen(narrowFrame);
        else
            narrowBack();
        previewToggle->setText(open ? QStringLiteral("<<") : QStringLiteral(">>"));
        previewToggle->setToolTip(open ? QStringLiteral("整理券プレビューを隠します")
                                       : QStringLiteral("整理券プレビューを開きます"));
    });

    // The menu pops up without a loop of its own, so the copy stays a plain action.
    connect(ticketPreview, &PictureBox::mousePressed, this, [this](Qt::MouseButton button, QPoint pos) {
        if (button == Qt::RightButton)
            previewMenu->popup(ticketPreview->mapToGlobal(pos));
    });
    connect(previewCopyAction, &QAction::triggered, this, [this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setImage(ticketPreview->image());
    });
}

void ConsoleWindow::widenWithinScreen(const QRect& narrowFrame)
{
    previewShift_.reset();
    const QList<QRect> areas = platform::availableAreas();
    const qsizetype nearest = platform::nearestArea(narrowFrame, areas);
    if (nearest < 0)
        return;
    const QRect& area = areas[nearest];
    const QRect wide = frameGeometry();
    // Never past the area's left edge: a console wider than the screen keeps its left part in view.
    const int overflow = std::min(wide.right() - area.right(), wide.left() - area.left());
    if (overflow <= 0)
        return;
    previewShift_ = PreviewShift{wide.topLeft(), wide.topLeft() - QPoint(overflow, 0)};
    platform::moveFrameTo(this, previewShift_->to.x(), previewShift_->to.y());
}

void ConsoleWindow::narrowBack()
{
    if (previewShift_ && frameGeometry().topLeft() == previewShift_->to)
        platform::moveFrameTo(this, previewShift_->from.x(), previewShift_->from.y());
    previewShift_.reset();
}

QPoint ConsoleWindow::restingPosition() const
{
    const QPoint at = frameGeometry().topLeft();
    return previewShift_ && at == previewShift_->to ? previewShift_->from : at;
}
