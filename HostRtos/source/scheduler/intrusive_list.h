// Doubly linked lists threaded through the records they hold: no allocation,
// O(1) insertion and removal. A record may sit in several lists at once, one
// per link member.
#pragma once

#include <cstddef>

namespace host_rtos {

// Chains records through a link member of their own, so that a list stores just its two ends and a
// count. Insertion and removal rewrite the neighbours' links, or head and tail where there is no
// neighbour, and keep the flag and the size in step. A record can be in one list at a time through
// a given link, and must be removed before it is inserted again.
template <typename T>
struct ListLink {
    T* prev = nullptr;
    T* next = nullptr;
    bool linked = false;
};

template <typename T, ListLink<T> T::*Link>
struct IntrusiveList {
    T* head = nullptr;
    T* tail = nullptr;
    size_t size = 0;

    bool empty() const { return head == nullptr; }

    // Tells that the record is in some list through this link, not in which one. The flag is
    // needed because a lone record has null prev and next, just like an unlinked one.
    static bool contains(const T* item) { return (item->*Link).linked; }

    void push_back(T* item) {
        ListLink<T>& link = item->*Link;
        link.prev = tail;
        link.next = nullptr;
        link.linked = true;
        if (tail != nullptr) {
            (tail->*Link).next = item;
        } else {
            head = item;
        }
        tail = item;
        size++;
    }

    void push_front(T* item) {
        ListLink<T>& link = item->*Link;
        link.prev = nullptr;
        link.next = head;
        link.linked = true;
        if (head != nullptr) {
            (head->*Link).prev = item;
        } else {
            tail = item;
        }
        head = item;
        size++;
    }

    // Inserts item before position (at the back when position is null).
    void insert_before(T* position, T* item) {
        if (position == nullptr) {
            push_back(item);
            return;
        }
        if (position == head) {
            push_front(item);
            return;
        }
        ListLink<T>& link = item->*Link;
        // Never null, as position is not the head here.
        T* previous = (position->*Link).prev;
        link.prev = previous;
        link.next = position;
        link.linked = true;
        (previous->*Link).next = item;
        (position->*Link).prev = item;
        size++;
    }

    // The item must be in this very list: nothing checks it, and head, tail and size would go
    // wrong. Its next is cleared, so a loop that removes must read next beforehand.
    void remove(T* item) {
        ListLink<T>& link = item->*Link;
        if (link.prev != nullptr) {
            (link.prev->*Link).next = link.next;
        } else {
            head = link.next;
        }
        if (link.next != nullptr) {
            (link.next->*Link).prev = link.prev;
        } else {
            tail = link.prev;
        }
        link.prev = nullptr;
        link.next = nullptr;
        link.linked = false;
        size--;
    }

    T* pop_front() {
        T* item = head;
        if (item != nullptr) remove(item);
        return item;
    }

    static T* next(const T* item) { return (item->*Link).next; }
};

} // namespace host_rtos
