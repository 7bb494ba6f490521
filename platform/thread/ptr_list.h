#pragma once
// A doubly linked list of untyped pointers whose nodes are allocated in blocks: a list that stays
// short allocates no memory per item once its first block exists. The list never owns the items.
//
// Threads: none of its own; the owner serialises every call.

#include <cstddef>

namespace platform::thread {

class PtrList {
    struct Node;

public:
    // An opaque place in the list; null means "none" (before the head or past the tail).
    using Position = Node*;

    // `blockSize`: nodes allocated at once when no free node is left (at least 1).
    explicit PtrList(int blockSize = 10);
    ~PtrList();
    PtrList(const PtrList&) = delete;
    PtrList& operator=(const PtrList&) = delete;

    Position addHead(void* item);
    Position addTail(void* item);
    // Remove and return the first / last item; null when the list is empty.
    void* removeHead();
    void* removeTail();
    // Removes the item at `pos` (a position of this list).
    void removeAt(Position pos);
    // Removes every item (without touching what they point to) and frees the node blocks.
    void removeAll();

    void* head() const;  // null when empty
    void* tail() const;
    int count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    // Iteration: for (auto p = list.headPosition(); p; ) { void* item = list.next(p); ... }
    Position headPosition() const { return m_head; }
    Position tailPosition() const { return m_tail; }
    void* next(Position& pos) const;  // the item at pos; pos moves towards the tail
    void* prev(Position& pos) const;  // the item at pos; pos moves towards the head
    // The first position at or after `start` (null: the head) that holds `item`, else null.
    Position find(const void* item, Position start = nullptr) const;

    // Node blocks allocated and not yet freed; shows the block allocation at work.
    std::size_t blockCount() const { return m_blockCount; }

private:
    struct Node {
        Node* next;
        Node* prev;
        void* item;
    };
    struct Block;

    Node* takeFreeNode();
    void freeNode(Node* node);

    const int m_blockSize;
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    Node* m_free = nullptr;     // free nodes, chained through next
    Block* m_blocks = nullptr;  // every block, chained; freed by removeAll and the destructor
    std::size_t m_blockCount = 0;
    int m_count = 0;
};

}  // namespace platform::thread
