/*
 * Keeps untyped pointers in a doubly linked list whose nodes come from blocks. Adding takes a node
 * from the free chain, which a new block refills when it runs empty, and removing puts the node
 * back there. Blocks are given back only by removeAll(), so memory stays at the peak size until
 * then.
 */
#include "platform/thread/ptr_list.h"

#include <algorithm>
#include <memory>

namespace platform::thread {

// A block: a link to the previous block followed by m_blockSize nodes.
struct PtrList::Block {
    Block* older;
    std::unique_ptr<Node[]> nodes;
};

PtrList::PtrList(int blockSize) : m_blockSize(std::max(blockSize, 1)) {}

PtrList::~PtrList()
{
    removeAll();
}

PtrList::Node* PtrList::takeFreeNode()
{
    if (m_free == nullptr) {
        auto* block = new Block{m_blocks, std::make_unique<Node[]>(static_cast<std::size_t>(m_blockSize))};
        m_blocks = block;
        ++m_blockCount;
        // Runs backwards so that nodes are handed out in array order: with a block size of 3 it
        // links 2, 1, 0 and leaves m_free at node 0.
        for (int i = m_blockSize - 1; i >= 0; --i) {
            block->nodes[i].next = m_free;
            m_free = &block->nodes[i];
        }
    }
    Node* node = m_free;
    m_free = node->next;
    return node;
}

// The node must already be unlinked, as next is overwritten here to join the free chain. The next
// add reuses this node first, so an old position may then name another item.
void PtrList::freeNode(Node* node)
{
    node->item = nullptr;
    node->prev = nullptr;
    node->next = m_free;
    m_free = node;
    --m_count;
}

PtrList::Position PtrList::addHead(void* item)
{
    Node* node = takeFreeNode();
    *node = Node{m_head, nullptr, item};
    if (m_head != nullptr)
        m_head->prev = node;
    else
        m_tail = node;
    m_head = node;
    ++m_count;
    return node;
}

PtrList::Position PtrList::addTail(void* item)
{
    Node* node = takeFreeNode();
    *node = Node{nullptr, m_tail, item};
    if (m_tail != nullptr)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
    return node;
}

void PtrList::removeAt(Position pos)
{
    if (pos == nullptr) return;
    if (pos->prev != nullptr)
        pos->prev->next = pos->next;
    else
        m_head = pos->next;
    if (pos->next != nullptr)
        pos->next->prev = pos->prev;
    else
        m_tail = pos->prev;
    freeNode(pos);
}

void* PtrList::removeHead()
{
    if (m_head == nullptr) return nullptr;
    // Read before removeAt(), which clears the node's item.
    void* item = m_head->item;
    removeAt(m_head);
    return item;
}

void* PtrList::removeTail()
{
    if (m_tail == nullptr) return nullptr;
    void* item = m_tail->item;
    removeAt(m_tail);
    return item;
}

void PtrList::removeAll()
{
    // Nodes live inside the blocks, so this frees used and free ones alike, and every position
    // becomes invalid.
    while (m_blocks != nullptr) {
        Block* older = m_blocks->older;
        delete m_blocks;
        m_blocks = older;
    }
    m_blockCount = 0;
    m_head = m_tail = m_free = nullptr;
    m_count = 0;
}

void* PtrList::head() const
{
    return m_head != nullptr ? m_head->item : nullptr;
}

void* PtrList::tail() const
{
    return m_tail != nullptr ? m_tail->item : nullptr;
}

void* PtrList::next(Position& pos) const
{
    // pos must not be null. It moves on before the item is returned, so a loop may remove the node
    // just visited.
    void* item = pos->item;
    pos = pos->next;
    return item;
}

void* PtrList::prev(Position& pos) const
{
    void* item = pos->item;
    pos = pos->prev;
    return item;
}

PtrList::Position PtrList::find(const void* item, Position start) const
{
    for (Node* n = start != nullptr ? start : m_head; n != nullptr; n = n->next) {
        if (n->item == item) return n;
    }
    return nullptr;
}

}  // namespace platform::thread
