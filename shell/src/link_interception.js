// Outward links that open in a new window (or are clicked with Control or Shift) go to the system's
// default handler through the opener service instead of the web view.
'use strict';
if (!window.__UVO_INTERNALS__) return;
const schemes = ['http:', 'https:', 'mailto:', 'tel:'];
window.addEventListener('click', (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const start = event.target instanceof Element ? event.target : event.target && event.target.parentElement;
  const link = start ? start.closest('a[href], area[href]') : null;
  if (!link) return;
  const href = link.href;
  if (!href) return;
  if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
  let protocol;
  try {
    protocol = new URL(href).protocol;
  } catch {
    return;
  }
  if (!schemes.includes(protocol)) return;
  event.preventDefault();
  window.__UVO_INTERNALS__.invoke('plugin:opener|open_url', { url: href }).catch((error) => {
    console.error('Failed to open the link:', error);
  });
});
