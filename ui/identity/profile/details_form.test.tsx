// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { detailsFormOf } from "@/data/profile/detail_changes";
import { useDetailsForm } from "./details_cards";

describe("useDetailsForm", () => {
  const stored = { firstName: "Sam", lastName: "Lee", favouriteColour: "Blue", goals: [] };

  it("keeps unsaved typing when a new copy of the profile holds the same details, refills when they change", () => {
    const { result, rerender } = renderHook(({ profile }) => useDetailsForm(detailsFormOf(profile)), {
      initialProps: { profile: stored },
    });
    act(() => result.current[1]({ ...result.current[0], favouriteColour: "Purple" }));
    // Another part of the profile changed (a goal was added): the typing stays.
    rerender({ profile: { ...stored, goals: [{ id: "1" }] as never } });
    expect(result.current[0].favouriteColour).toBe("Purple");
    // The stored details changed: the form takes them.
    rerender({ profile: { ...stored, lastName: "Park" } });
    expect(result.current[0]).toMatchObject({ lastName: "Park", favouriteColour: "Blue" });
  });
});
