import { describe, expect, it } from "vitest";
import { resolveBackendOrigin } from "./origin";

const configured = "http://127.0.0.1:8790";

describe("backend origin", () => {
  it.each([
    {
      name: "hosted web app on another port",
      page: { protocol: "http:", origin: "http://127.0.0.1:41234" },
      dev: false,
      want: "http://127.0.0.1:41234",
    },
    {
      name: "hosted web app over https",
      page: { protocol: "https:", origin: "https://app.uvostudio.com" },
      dev: false,
      want: "https://app.uvostudio.com",
    },
    { name: "desktop shell", page: { protocol: "uvo:", origin: "uvo://localhost" }, dev: false, want: configured },
    {
      name: "development server",
      page: { protocol: "http:", origin: "http://localhost:9002" },
      dev: true,
      want: configured,
    },
    { name: "pre-rendering (no page)", page: undefined, dev: false, want: configured },
  ])("$name", ({ page, dev, want }) => {
    expect(resolveBackendOrigin(page, configured, dev)).toBe(want);
  });

  it("without a configured origin the app falls back to its own default", () => {
    expect(resolveBackendOrigin({ protocol: "uvo:", origin: "uvo://localhost" }, "", false)).toBeUndefined();
  });
});
