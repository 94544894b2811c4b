#pragma once
// The base of the list rows a screen makes from its movie's row clips ("list_item_<n>" under
// the list's clip). A row class derives from it, makes its children in bindChildren() with the
// add helpers (each child the clip "button_set.<name>" of the row), connects their reports to
// its own methods with connect(), and drops its references to them in releaseChildren(); the
// list makes the rows through ClipListElement::create<Row>:
//
//     class PriceRow : public ClipListElement {
//         NGFXGUI_TYPE(PriceRow, ClipListElement)
//     public:
//         using ClipListElement::ClipListElement;
//         GuiTextField* price() const { return m_price.get(); }
//     private:
//         void bindChildren() override
//         {
//             m_icon = addWheelFocus("icon");
//             connect(*m_icon, GuiMessage::kMouseWheel, &PriceRow::onIconWheel);
//             m_price = addText("text_price");
//         }
//         void releaseChildren() override { m_icon = nullptr; m_price = nullptr; }
//         void onIconWheel(const Core::Message&) { post(GuiMessage::kMouseWheel); }
//         Core::RefPtr<GuiMouseWheelFocusElement> m_icon;
//         Core::RefPtr<GuiTextField> m_price;
//     };
//     createList(path, id, &ClipListElement::create<PriceRow>, rows, 1, flags);
//
// The row's record refills it from its data in fillRow, through the row's accessors. Every
// child is required: complete() answers whether each stood on its clip at the last binding,
// for a screen that holds its rows to the movie. Binding again, and releasing the clip, first
// drops the children and the row's connections.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace NGFxGUI {

class ClipListElement : public GuiListElement {
    NGFXGUI_TYPE(ClipListElement, GuiListElement)

public:
    // What binding does to the row itself before it binds the children.
    enum class OnBind {
        ShowAndEnable, // shows the row and enables it for focus, press and mouse
        Keep,          // leaves the row as its clip is
    };
    // A child's mouse handler mask; none registers the child without a mouse handler.
    using MouseMask = std::optional<std::int32_t>;
    static constexpr MouseMask kNoMouse = std::nullopt;
    static constexpr MouseMask kRowMouse = kStandardMouseMask;

    ClipListElement(const char* path, std::int32_t elementId, OnBind onBind = OnBind::ShowAndEnable,
                    const char* clickSound = kDefaultClickSound);
    ~ClipListElement() override;

    // The list's row factory of a row class made from its path and element id, or from its
    // path, element id and row index.
    template <class Row>
    static GuiListElement* create(const char* path, std::int32_t row, std::int32_t elementId)
    {
        if constexpr (std::constructible_from<Row, const char*, std::int32_t, std::int32_t>) {
            return new Row(path, elementId, row);
        } else {
            return new Row(path, elementId);
        }
    }

    void bindClip() override;
    void releaseClip() override;

    // Whether every child of the last binding stands on its clip; the paths of those that do not.
    bool complete() const { return m_missing.empty(); }
    const std::vector<std::string>& missingClips() const { return m_missing; }

protected:
    // Makes the children; called by the binding while the row is in a movie.
    virtual void bindChildren() = 0;
    // Drops the row's references to its children.
    virtual void releaseChildren() {}

    // "<row path>.button_set.<name>".
    std::string childPath(std::string_view name) const;

    // A child Element(path, args...) registered with the row's movie.
    template <class Element, class... Args>
    Core::RefPtr<Element> add(std::string_view name, MouseMask mouse, Args&&... args)
    {
        const std::string path = childPath(name);
        auto made = Core::makeRef<Element>(path.c_str(), std::forward<Args>(args)...);
        adopt(path, *made, mouse);
        return made;
    }
    // A child the maker makes from its path (for elements that do not take the path first).
    template <class Make>
    auto addMade(std::string_view name, MouseMask mouse, Make&& make)
    {
        const std::string path = childPath(name);
        auto made = std::forward<Make>(make)(path.c_str());
        adopt(path, *made, mouse);
        return made;
    }
    // A text field, without a mouse handler.
    Core::RefPtr<GuiTextField> addText(std::string_view name);
    // A button of a fresh element id.
    Core::RefPtr<GuiButton> addButton(std::string_view name, MouseMask mouse = kRowMouse,
                                      const char* clickSound = kDefaultClickSound);
    // A focus element of a fresh element id that reports the mouse wheel.
    Core::RefPtr<GuiMouseWheelFocusElement> addWheelFocus(std::string_view name, std::int32_t tooltipId = 0,
                                                          MouseMask mouse = kRowMouse);

    // Subscribes the row's method to the child's report of the kind; the row keeps the
    // subscription until its clip is released.
    template <class Row>
        requires std::derived_from<Row, ClipListElement>
    void connect(const GuiFocusElement& child, std::int32_t kind, void (Row::*method)(const Core::Message&))
    {
        if (GuiMovieBase* own = movie()) {
            m_connections.push_back(
                own->queue().connect(GuiMessage::messageId(child.elementId(), kind), static_cast<Row*>(this), method));
        }
    }

private:
    void adopt(const std::string& path, GuiElement& child, MouseMask mouse);
    void dropChildren();

    OnBind m_onBind;
    std::vector<Core::DelegateBase::ConnectionRef> m_connections;
    std::vector<std::string> m_missing;
};

} // namespace NGFxGUI
