#pragma once
// ZVFTreeViews1: a tree of the folder namespace from the desktop down. A node's children are read
// when it is first expanded; one folder is current and every change of it is announced.
#include "platform/files/ItemIdList.h"
#include "platform/files/ShellNamespace.h"

#include <QTreeWidget>
#include <functional>
#include <memory>

// The record every node carries.
struct TTreeViewItemInfo1 {
    std::shared_ptr<const ShellFolder> ParentFolder;  // the folder that holds the node's item
    ItemIdList IdList;                                // relative to ParentFolder; the desktop's list for the root
};

// 0 when both lists name the same item of folder, else the folder's order of the two.
int16_t CompareIdLists(const ShellFolder& folder, const ItemIdList& a, const ItemIdList& b);

class ZVFTreeViews1 : public QTreeWidget {
    Q_OBJECT
public:
    explicit ZVFTreeViews1(QWidget* owner = nullptr);

    // Makes the folder at an absolute path current; a path that names no folder is ignored.
    void SetFolderPath(const QString& Path);
    // Makes the folder of an absolute list current, selects its node and fires OnChangeFolder.
    // The node selected is the deepest the tree lists on the way; that folder is the one made current.
    void SelectFolderIdList(const ItemIdList& IdList);
    // The file-system path of the selected node; "" for none or for the desktop.
    QString GetSelectedPath() const;

    std::function<void(QObject* Sender)> OnChangeFolder;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    class Node;
    static const TTreeViewItemInfo1* InfoOf(const QTreeWidgetItem* item);

    void CreateRoot();
    void FillChildren(QTreeWidgetItem* parent, const std::shared_ptr<const ShellFolder>& folder,
                      const ItemIdList& folderIdList);
    bool CanExpand(QTreeWidgetItem* item);
    ItemIdList NodeIdList(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* ExpandToIdList(const ItemIdList& IdList);
    static QTreeWidgetItem* MakeNode(const std::shared_ptr<const ShellFolder>& folder, const ItemIdList& folderIdList,
                                     const ShellFolder::Child& child);
    QTreeWidgetItem* AddLateChild(QTreeWidgetItem* item, const std::shared_ptr<const ShellFolder>& folder,
                                  const ItemIdList& Item);
    QTreeWidgetItem* FindChildNode(QTreeWidgetItem* item, const ItemIdList& Item);

    std::shared_ptr<const ShellFolder> DesktopFolder;
    ItemIdList CurrentIdList;
};
