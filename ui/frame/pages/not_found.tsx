// The page for any route that does not exist: plain system font, black on white (white on black in dark mode).

export function NotFoundScreen() {
  return (
    <div
      className="flex min-h-screen flex-col items-center justify-center bg-white text-black dark:bg-black dark:text-white"
      style={{ fontFamily: 'system-ui, "Segoe UI", Roboto, Helvetica, Arial, sans-serif' }}
    >
      <div className="flex items-center">
        <h1 className="mr-5 border-r border-black/30 pr-6 text-2xl font-medium leading-[49px] dark:border-white/30">
          404
        </h1>
        <h2 className="text-sm font-normal leading-[49px]">This page could not be found.</h2>
      </div>
    </div>
  );
}
