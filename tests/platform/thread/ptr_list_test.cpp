/*
 * Checks a doubly linked list of untyped pointers by walking it from both ends after each kind of
 * change. Comparing the forward and backward walks shows that both link directions survive an
 * insertion or removal. The last test watches the block count to see when nodes are allocated,
 * reused and given back.
 */
#include "platform/thread/ptr_list.h"

#include <gtest/gtest.h>

#include <vector>

using platform::thread::PtrList;

namespace {

// The call to next returns the item at pos and moves pos on to the following node, setting it to
// null after the last, so the loop needs no step of its own and an empty list gives an empty
// vector.
std::vector<int*> items(const PtrList& list)
{
    std::vector<int*> out;
    for (auto pos = list.headPosition(); pos != nullptr;)
        out.push_back(static_cast<int*>(list.next(pos)));
    return out;
}

std::vector<int*> itemsBackwards(const PtrList& list)
{
    std::vector<int*> out;
    for (auto pos = list.tailPosition(); pos != nullptr;)
        out.push_back(static_cast<int*>(list.prev(pos)));
    return out;
}

}  // namespace

TEST(PtrList, AddsAndRemovesAtBothEnds)
{
    int a = 1, b = 2, c = 3;
    PtrList list;
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.removeHead(), nullptr);
    EXPECT_EQ(list.removeTail(), nullptr);
    EXPECT_EQ(list.head(), nullptr);

    list.addTail(&b);
    list.addHead(&a);
    list.addTail(&c);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(items(list), (std::vector<int*>{&a, &b, &c}));
    EXPECT_EQ(itemsBackwards(list), (std::vector<int*>{&c, &b, &a}));
    EXPECT_EQ(list.head(), &a);
    EXPECT_EQ(list.tail(), &c);

    EXPECT_EQ(list.removeTail(), &c);
    EXPECT_EQ(list.removeHead(), &a);
    EXPECT_EQ(list.removeHead(), &b);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.tail(), nullptr);
}

TEST(PtrList, RemoveAtKeepsTheLinksOfTheRest)
{
    int v[4] = {};
    PtrList list;
    // The elements are all zero, so find can tell them apart only by address.
    for (int& x : v)
        list.addTail(&x);

    list.removeAt(list.find(&v[1]));  // middle
    EXPECT_EQ(items(list), (std::vector<int*>{&v[0], &v[2], &v[3]}));
    list.removeAt(list.find(&v[0]));  // head
    list.removeAt(list.find(&v[3]));  // tail
    EXPECT_EQ(items(list), (std::vector<int*>{&v[2]}));
    EXPECT_EQ(itemsBackwards(list), (std::vector<int*>{&v[2]}));
    EXPECT_EQ(list.find(&v[1]), nullptr);
    list.removeAt(nullptr);
    EXPECT_EQ(list.count(), 1);
}

TEST(PtrList, FindStartsAtTheGivenPosition)
{
    int a = 0, b = 0;
    PtrList list;
    auto first = list.addTail(&a);
    list.addTail(&b);
    auto second = list.addTail(&a);
    EXPECT_EQ(list.find(&a), first);
    // Works on a copy because next changes its argument. The copy moves from the first node to the
    // one holding b, so the search passes over the first &a and finds the later duplicate.
    auto after = first;
    list.next(after);
    EXPECT_EQ(list.find(&a, after), second);
}

TEST(PtrList, NodesComeFromBlocksAndAreReused)
{
    int x = 0;
    // Ten nodes to a block: the tenth item still fits the first block, and the eleventh needs a
    // second.
    PtrList list(10);
    EXPECT_EQ(list.blockCount(), 0u);
    for (int i = 0; i < 10; ++i)
        list.addTail(&x);
    EXPECT_EQ(list.blockCount(), 1u);
    list.addTail(&x);
    EXPECT_EQ(list.blockCount(), 2u);

    // A short queue that keeps moving allocates nothing more.
    for (int i = 0; i < 1000; ++i) {
        // The count swings between 11 and 12, well within the 20 nodes of two blocks, so each
        // added node can come from those already freed.
        list.addTail(&x);
        list.removeHead();
    }
    EXPECT_EQ(list.blockCount(), 2u);
    EXPECT_EQ(list.count(), 11);

    list.removeAll();
    EXPECT_EQ(list.blockCount(), 0u);
    EXPECT_TRUE(list.isEmpty());
    list.addHead(&x);
    EXPECT_EQ(list.blockCount(), 1u);
    EXPECT_EQ(list.head(), &x);
}
