/// pxsv message identifiers: component:group:key with ordered arguments, one class per message.
/// @file
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace resource_core {

/// A message identifier: component ("px_utility"), group ("general"), key and ordered
/// arguments. Its text form is component:group:key; the English text lives in the catalogue
/// (messages.def) and is rendered with the arguments substituted in order for {0}, {1}, ...
class BaseMsgID {
public:
    BaseMsgID(std::string component, std::string group, std::string key,
              std::vector<std::string> args = {});
    virtual ~BaseMsgID();
    BaseMsgID(BaseMsgID const&) = default;
    BaseMsgID& operator=(BaseMsgID const&) = default;

    std::string const& component() const { return component_; }
    std::string const& group() const { return group_; }
    std::string const& key() const { return key_; }
    std::vector<std::string> const& args() const { return args_; }
    /// "component:group:key".
    std::string text() const;
    /// The catalogue text with the arguments substituted; a placeholder without its argument
    /// stays as written. An identifier that is not in the catalogue renders as its text form
    /// followed by its arguments, each after a blank.
    std::string renderedMessage() const;

private:
    std::string component_;
    std::string group_;
    std::string key_;
    std::vector<std::string> args_;
};

/// Argument text for message identifiers: narrow text as is, wide (UTF-16) text as UTF-8,
/// numbers in decimal.
std::string msgArg(std::string const& text);
std::string msgArg(char const* text);
std::string msgArg(std::wstring const& text);
std::string msgArg(wchar_t const* text);
std::string msgArg(long long value);
std::string msgArg(unsigned long long value);
std::string msgArg(double value);
template <class T, class = std::enable_if_t<std::is_integral_v<T>>> std::string msgArg(T value) {
    if constexpr (std::is_signed_v<T>) {
        return msgArg(static_cast<long long>(value));
    } else {
        return msgArg(static_cast<unsigned long long>(value));
    }
}

/// pattern with every {n} (n decimal, at most nine digits) replaced by args[n]; a placeholder
/// without its argument, and any other brace, stays as written. Arguments are not rescanned.
std::string substituteArguments(std::string_view pattern, std::vector<std::string> const& args);

/// The catalogue text of component:group:key, or null when the catalogue has no such message.
char const* catalogueText(std::string const& component, std::string const& group,
                          std::string const& key);

} // namespace resource_core

/// One identifier class per catalogue row: namespace component::group, class key, a
/// constructor taking exactly the row's number of arguments.
#define PXSV_MESSAGE(component, group, key, arity, text)                                           \
    namespace component::group {                                                                   \
    class key : public resource_core::BaseMsgID {                                                  \
    public:                                                                                        \
        template <class... A, class = std::enable_if_t<sizeof...(A) == (arity)>>                   \
        explicit key(A const&... a)                                                                \
            : resource_core::BaseMsgID(#component, #group, #key, {resource_core::msgArg(a)...}) {} \
    };                                                                                             \
    }
#include "pxsv/messages.def"
#undef PXSV_MESSAGE
