// What a RecyclingGrid shows: how many items, and how to fill a view node for one of them.
// Fill is called whenever a view starts showing an index (and for every shown view on Refresh).
#pragma once

namespace engine::ui {

class Node;

class GridDataSource {
  public:
    virtual ~GridDataSource() = default;
    virtual int Count() = 0;
    virtual void Fill(Node& view, int index) = 0;
};

}  // namespace engine::ui
