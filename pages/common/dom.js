// Small document helpers of the client's own pages.
var BalvekDom = (function () {
  "use strict";

  function byId(id) { return document.getElementById(id); }

  // A new element with a class and a text (both optional).
  function element(tag, className, content) {
    var e = document.createElement(tag);
    if (className) e.className = className;
    if (content !== undefined) e.textContent = content;
    return e;
  }

  // The document's own texts: each element with data-text="key" shows
  // L10n.text(key); the title and the document's language follow.
  function translate(titleKey) {
    document.title = L10n.text(titleKey);
    document.documentElement.lang = L10n.language();
    Array.prototype.forEach.call(document.querySelectorAll("[data-text]"), function (e) {
      e.textContent = L10n.text(e.getAttribute("data-text"));
    });
  }

  return { byId: byId, element: element, translate: translate };
})();
