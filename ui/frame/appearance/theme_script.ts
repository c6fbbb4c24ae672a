// Runs in the page head before anything is drawn: puts `light` or `dark` on the page root from the stored
// appearance so a dark UI never flashes light. Kept as plain ES5 text because it is inlined as-is.

export const THEME_STORAGE_KEY = "theme";

export const themeScript = `(function(){try{var d=document.documentElement;d.classList.remove("light","dark");var t=localStorage.getItem("${THEME_STORAGE_KEY}");if(t==="system"){var m=window.matchMedia("(prefers-color-scheme: dark)").matches?"dark":"light";d.classList.add(m);d.style.colorScheme=m;}else if(t){d.classList.add(t);if(t==="light"||t==="dark"){d.style.colorScheme=t;}}else{d.classList.add("light");d.style.colorScheme="light";}}catch(e){}})();`;
