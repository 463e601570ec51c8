#pragma once
// A text stream borrowed for a scope, empty and in the default format. A
// string stream made afresh costs its locale and format set-up, more than
// writing one small value into it: a scene of thousands of objects read its
// fields and keyed its shapes through one such stream per value. Each
// thread keeps one stream per nesting level of borrowers (a value read
// inside the reading of another borrows the next), so what is made is
// bounded by the depth, whatever the number of values.
#include <cstddef>
#include <ios>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class SgScratchStream {
public:
    SgScratchStream()
    {
        Pool &pool = Streams();
        if (pool.depth == pool.streams.size()) {
            pool.streams.push_back(std::make_unique<std::ostringstream>());
            ++pool.made;
        }
        m_out = pool.streams[pool.depth++].get();
        m_out->str(std::string());
        m_out->clear();
        m_out->flags(std::ios_base::skipws | std::ios_base::dec);
        m_out->precision(6);
        m_out->width(0);
        m_out->fill(' ');
    }
    ~SgScratchStream() { --Streams().depth; }
    SgScratchStream(const SgScratchStream &) = delete;
    SgScratchStream &operator=(const SgScratchStream &) = delete;

    std::ostream &Out() { return *m_out; }
    std::string Text() const { return m_out->str(); }
    // The streams this thread has made so far.
    static std::size_t Made() { return Streams().made; }

private:
    struct Pool {
        std::vector<std::unique_ptr<std::ostringstream>> streams;
        std::size_t depth = 0;
        std::size_t made = 0;
    };
    static Pool &Streams()
    {
        static thread_local Pool pool;
        return pool;
    }

    std::ostringstream *m_out;
};
