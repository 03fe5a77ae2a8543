// One assembly of a tree, from its outermost node (internal to the
// library): the entities and bodies below it are assembled without writing
// (pending); the outermost writes its text once, and every pending node
// whose bytes it wrote as they stand takes its text as a slice of that one
// buffer. A rebuilt body deep in the tree thus costs one copy of its bytes,
// not one at each level that holds it. The smaller nodes (fields, their
// values) are written as before: a reader of their text (a parameter's
// value) may look at it meanwhile. A node that was not changed keeps its
// text, and a view of it stays valid.
#pragma once

#include <cstddef>
#include <vector>

#include "mime/Node.h"

namespace mime {

class AssemblyRun {
public:
    // The run going on in this thread, or none.
    static AssemblyRun* current() { return s_current; }

    explicit AssemblyRun(Node& top);
    ~AssemblyRun();
    AssemblyRun(const AssemblyRun&) = delete;
    AssemblyRun& operator=(const AssemblyRun&) = delete;

    Node& top() const { return m_top; }
    // True for the top and the nodes below it: a node of another tree,
    // assembled meanwhile, runs an assembly of its own.
    bool holds(const Node& node) const;
    // True for a node that waits for the outermost write.
    static bool defers(const Node& node);
    void addPending(Node& node);
    // Called by writeTo: only bytes written into the top's own text stand
    // there as written (a field body, say, is folded from a copy).
    void noteWritten(const Node& node, const String& out, size_t begin);
    // Assembles the top's children, writes its text and hands the slices out.
    void run();
    // A buffer for a text written only to be judged (a rebuilt body read
    // back), handed back after use: the next such text, and at last the
    // top's own, is written into the same memory rather than into pages new
    // to the process.
    String takeScratch();
    void returnScratch(String&& text);

private:
    struct Written {
        Node* node;
        size_t begin;
        size_t length;
    };

    static thread_local AssemblyRun* s_current;

    Node& m_top;
    AssemblyRun* m_outer;
    const String* m_out = nullptr;
    std::vector<Node*> m_pending;
    std::vector<Written> m_written;
    String m_scratch;
};

}  // namespace mime
