"use client";

// One student's coin breakdown as a pie chart.
import { Cell, Legend, Pie, PieChart, ResponsiveContainer, Tooltip } from "recharts";
import type { BreakdownSlice } from "@/data/leaderboard/leaderboard";

export function CoinBreakdownChart({ slices }: { slices: BreakdownSlice[] }) {
  if (slices.length === 0)
    return <p className="py-8 text-center text-sm text-muted-foreground">No coin data to display.</p>;
  return (
    <div style={{ height: 200 }}>
      <ResponsiveContainer width="100%" height={200}>
        <PieChart>
          <Pie
            data={slices}
            dataKey="value"
            nameKey="name"
            cx="50%"
            cy="50%"
            outerRadius={80}
            labelLine={false}
            isAnimationActive={false}
          >
            {slices.map((s) => (
              <Cell key={s.name} fill={s.colour} />
            ))}
          </Pie>
          <Tooltip separator=" : " />
          <Legend iconSize={10} iconType="circle" />
        </PieChart>
      </ResponsiveContainer>
    </div>
  );
}
