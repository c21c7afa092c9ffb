/*
 * Shows the shell's folders as a tree that reads a folder when it is first expanded. Each node
 * below the root keeps its parent's ShellFolder and an ID list relative to it; NodeIdList joins
 * these into the full list from the desktop. A selection by path or by click ends in
 * SelectFolderIdList, which walks down with ExpandToIdList, filling unread levels on the way, and
 * reports through OnChangeFolder. CurrentIdList holds the current folder and stops repeated
 * reports.
 */
#include "shell/ZVFTRVS1.h"

#include <QApplication>
#include <algorithm>

namespace {

// The hourglass while a folder is read.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The indicator stands for subfolders that may still be unread; CanExpand reads them when the mark
// is there and no child is.
bool HasChildrenMark(const QTreeWidgetItem* item) {
    return item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

}  // namespace

// A tree node and the record it owns; the record goes with the node.
class ZVFTreeViews1::Node : public QTreeWidgetItem {
public:
    explicit Node(TTreeViewItemInfo1 info) : Info(std::move(info)) {}
    TTreeViewItemInfo1 Info;
};

// Every item of the tree is a Node.
const TTreeViewItemInfo1* ZVFTreeViews1::InfoOf(const QTreeWidgetItem* item) {
    return &static_cast<const Node*>(item)->Info;
}

int16_t CompareIdLists(const ShellFolder& folder, const ItemIdList& a, const ItemIdList& b) {
    const int order = folder.CompareIDs(a, b);
    // Only the sign is kept. Cast directly, an order of 65536 would become 0 and read as equal.
    return static_cast<int16_t>((order > 0) - (order < 0));
}

ZVFTreeViews1::ZVFTreeViews1(QWidget* owner)
    : QTreeWidget(owner), DesktopFolder(ShellFolder::Desktop()), CurrentIdList(DesktopIdList()) {
    setHeaderHidden(true);
    setRootIsDecorated(false);  // the desktop shows no expand button
    setFocusPolicy(Qt::StrongFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // CanExpand reads missing children at this moment; when the folder cannot be bound, the node
    // is closed again.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (!CanExpand(item)) item->setExpanded(false);
    });
    CreateRoot();
}

void ZVFTreeViews1::CreateRoot() {
    const ItemIdList desktop = DesktopIdList();
    auto* root = new Node({DesktopFolder, desktop});
    root->setText(0, DesktopFolder->GetDisplayNameOf(desktop));
    root->setIcon(0, ShellIcon(desktop));
    root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    addTopLevelItem(root);
    // Filled before it is expanded, so that the itemExpanded handler finds the children and does
    // not read them again.
    FillChildren(root, DesktopFolder, desktop);
    root->setExpanded(true);
}

// Sorting the records first gives the children in the folder's own order.
void ZVFTreeViews1::FillChildren(QTreeWidgetItem* parent, const std::shared_ptr<const ShellFolder>& folder,
                                 const ItemIdList& folderIdList) {
    WaitCursor wait;
    // A failed enumeration counts as no subfolders. The node keeps its mark, so the next expansion
    // tries again.
    std::vector<ShellFolder::Child> children = folder->EnumFolders().value_or(std::vector<ShellFolder::Child>());
    std::stable_sort(children.begin(), children.end(), [&](const ShellFolder::Child& a, const ShellFolder::Child& b) {
        return folder->CompareIDs(a.item, b.item) < 0;
    });
    for (const ShellFolder::Child& child : children) parent->addChild(MakeNode(folder, folderIdList, child));
}

QTreeWidgetItem* ZVFTreeViews1::MakeNode(const std::shared_ptr<const ShellFolder>& folder, const ItemIdList& folderIdList,
                                         const ShellFolder::Child& child) {
    auto* node = new Node({folder, child.item});
    node->setText(0, folder->GetDisplayNameOf(child.item));
    node->setChildIndicatorPolicy(child.hasSubfolders ? QTreeWidgetItem::ShowIndicator
                                                      : QTreeWidgetItem::DontShowIndicator);
    // The icon is looked up by the full list from the desktop, while the display name above needs
    // only the item relative to its folder.
    node->setIcon(0, ShellIcon(ConcatIdLists(folderIdList, child.item)));
    return node;
}

// A folder made after its parent was read gets its node, in the folder's order, once a path leads to it.
QTreeWidgetItem* ZVFTreeViews1::AddLateChild(QTreeWidgetItem* item, const std::shared_ptr<const ShellFolder>& folder,
                                             const ItemIdList& Item) {
    const std::vector<ShellFolder::Child> children = folder->EnumFolders().value_or(std::vector<ShellFolder::Child>());
    const auto late = std::find_if(children.begin(), children.end(), [&](const ShellFolder::Child& child) {
        return CompareIdLists(*folder, child.item, Item) == 0;
    });
    if (late == children.end()) return item;
    // Counts the siblings that sort before the new one: between A and C, a late B stops at 1.
    int at = 0;
    while (at < item->childCount() && CompareIdLists(*folder, InfoOf(item->child(at))->IdList, late->item) < 0) ++at;
    QTreeWidgetItem* node = MakeNode(folder, NodeIdList(item), *late);
    item->insertChild(at, node);
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return node;
}

// A marked node without children is read now; false when its folder cannot be bound.
bool ZVFTreeViews1::CanExpand(QTreeWidgetItem* item) {
    if (!HasChildrenMark(item) || item->childCount() > 0) return true;
    const ItemIdList full = NodeIdList(item);
    // Bound from the desktop with the full list, because the node's record holds the folder of its
    // parent, not its own.
    const std::shared_ptr<const ShellFolder> folder = DesktopFolder->BindToObject(full);
    if (!folder) return false;
    FillChildren(item, folder, full);
    return true;
}

ItemIdList ZVFTreeViews1::NodeIdList(const QTreeWidgetItem* item) const {
    if (!item) return {};
    // Starts with the node's own part and puts each ancestor's in front: for C under B under the
    // root, C, then B+C, then root+B+C.
    ItemIdList list = CopyIdList(InfoOf(item)->IdList);
    for (const QTreeWidgetItem* up = item->parent(); up; up = up->parent()) list = ConcatIdLists(InfoOf(up)->IdList, list);
    return list;
}

// Follows the list from the root for as long as the tree lists each level, and returns the last node reached.
QTreeWidgetItem* ZVFTreeViews1::ExpandToIdList(const ItemIdList& IdList) {
    setUpdatesEnabled(false);
    QTreeWidgetItem* node = topLevelItem(0);
    for (const ItemIdList& item : SplitIdList(IdList)) {
        QTreeWidgetItem* child = FindChildNode(node, item);
        // FindChildNode answers the node itself when a level cannot be found; for A, B, C with no
        // B the walk ends on A.
        if (child == node) break;
        node = child;
    }
    setUpdatesEnabled(true);
    return node;
}

QTreeWidgetItem* ZVFTreeViews1::FindChildNode(QTreeWidgetItem* item, const ItemIdList& Item) {
    if (!item || Item.isNull()) return item;
    const std::shared_ptr<const ShellFolder> folder =
        item->parent() ? DesktopFolder->BindToObject(NodeIdList(item)) : DesktopFolder;
    if (!folder) return item;
    // Expanding runs the itemExpanded handler, which fills an unread node before the loop looks at
    // its children.
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i) {
        if (CompareIdLists(*folder, InfoOf(item->child(i))->IdList, Item) == 0) return item->child(i);
    }
    return AddLateChild(item, folder, Item);
}

void ZVFTreeViews1::SelectFolderIdList(const ItemIdList& IdList) {
    if (IdList.isNull() || CompareIdLists(*DesktopFolder, CurrentIdList, IdList) == 0) return;
    QTreeWidgetItem* node = ExpandToIdList(IdList);
    const ItemIdList reached = NodeIdList(node);
    // The walk may have stopped early on the folder that is current already; then nothing is
    // reported.
    if (CompareIdLists(*DesktopFolder, CurrentIdList, reached) == 0) return;
    // Set before setCurrentItem, which calls currentChanged and so comes back here; with the old
    // value still in place OnChangeFolder would run twice.
    CurrentIdList = reached;
    setCurrentItem(node);
    repaint();
    if (OnChangeFolder) OnChangeFolder(this);
}

// A click on another node makes it current; a selection made by SelectFolderIdList finds it current already.
void ZVFTreeViews1::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeWidget::currentChanged(current, previous);
    SelectFolderIdList(NodeIdList(itemFromIndex(current)));
}

void ZVFTreeViews1::SetFolderPath(const QString& Path) { SelectFolderIdList(ParseFolderPath(Path)); }

// Goes by the tree's current item, not by CurrentIdList, which holds the desktop from construction
// on although the constructor makes no item current.
QString ZVFTreeViews1::GetSelectedPath() const { return PathFromIdList(NodeIdList(currentItem())); }
