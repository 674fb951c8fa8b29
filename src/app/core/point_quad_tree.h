#pragma once
// A plain two-dimensional point index: built over a rectangle, it takes items with a point and
// lists the items inside a query rectangle. Not thread-safe while items are added; concurrent
// searches of a tree that no longer changes are safe.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace kelvra {

struct QuadTreeRect {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool contains(double x, double y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
    bool intersects(const QuadTreeRect& o) const {
        return !(o.minX > maxX || o.maxX < minX || o.minY > maxY || o.maxY < minY);
    }
};

template <typename Item>
class PointQuadTree {
public:
    explicit PointQuadTree(QuadTreeRect bounds, std::size_t capacity = 8) : root_(bounds), capacity_(capacity) {}

    const QuadTreeRect& bounds() const { return root_.rect; }
    std::size_t size() const { return size_; }

    // False (and nothing added) when the point lies outside the bounds or is not a number.
    bool insert(double x, double y, Item item) {
        if (!root_.rect.contains(x, y)) return false;
        insert(root_, Entry{x, y, std::move(item)}, 0);
        ++size_;
        return true;
    }

    // Every item whose point lies inside `rect`, edges included.
    void search(const QuadTreeRect& rect, const std::function<void(const Item&)>& visit) const {
        search(root_, rect, visit);
    }

private:
    struct Entry {
        double x, y;
        Item item;
    };
    struct Node {
        explicit Node(QuadTreeRect r) : rect(r) {}
        QuadTreeRect rect;
        std::vector<Entry> entries;
        std::array<std::unique_ptr<Node>, 4> children;
    };

    // Deep enough for any sane data; points that coincide beyond it stay in one node.
    static constexpr int kMaxDepth = 24;

    static int quadrant(const Node& n, double x, double y) {
        const double midX = (n.rect.minX + n.rect.maxX) / 2, midY = (n.rect.minY + n.rect.maxY) / 2;
        return (x > midX ? 1 : 0) + (y > midY ? 2 : 0);
    }

    void split(Node& n) {
        const double midX = (n.rect.minX + n.rect.maxX) / 2, midY = (n.rect.minY + n.rect.maxY) / 2;
        n.children[0] = std::make_unique<Node>(QuadTreeRect{n.rect.minX, n.rect.minY, midX, midY});
        n.children[1] = std::make_unique<Node>(QuadTreeRect{midX, n.rect.minY, n.rect.maxX, midY});
        n.children[2] = std::make_unique<Node>(QuadTreeRect{n.rect.minX, midY, midX, n.rect.maxY});
        n.children[3] = std::make_unique<Node>(QuadTreeRect{midX, midY, n.rect.maxX, n.rect.maxY});
    }

    void insert(Node& n, Entry entry, int depth) {
        if (!n.children[0]) {
            if (n.entries.size() < capacity_ || depth >= kMaxDepth) {
                n.entries.push_back(std::move(entry));
                return;
            }
            split(n);
            auto old = std::move(n.entries);
            n.entries.clear();
            for (auto& e : old) {
                const int q = quadrant(n, e.x, e.y);
                insert(*n.children[q], std::move(e), depth + 1);
            }
        }
        const int q = quadrant(n, entry.x, entry.y);
        insert(*n.children[q], std::move(entry), depth + 1);
    }

    static void search(const Node& n, const QuadTreeRect& rect, const std::function<void(const Item&)>& visit) {
        if (!n.rect.intersects(rect)) return;
        for (const auto& e : n.entries) {
            if (rect.contains(e.x, e.y)) visit(e.item);
        }
        if (n.children[0]) {
            for (const auto& child : n.children) search(*child, rect, visit);
        }
    }

    Node root_;
    std::size_t capacity_;
    std::size_t size_ = 0;
};

}  // namespace kelvra
