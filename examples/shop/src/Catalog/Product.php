<?php

declare(strict_types=1);

namespace Shop\Catalog;

use Shop\Support\HasTimestamps;
use Shop\Support\Money;

/**
 * A product that can be put in a cart.
 */
final class Product implements Sellable
{
    use HasTimestamps;

    public const MAX_NAME_LENGTH = 80;

    private readonly string $name;
    protected Money $price;
    public ?Category $category = null;
    private static int $instances = 0;

    public function __construct(string $name, Money $price, ?Category $category = null)
    {
        $this->name = $name;
        $this->price = $price;
        $this->category = $category;
        self::$instances++;
        $this->touch();
    }

    public function getName(): string
    {
        return $this->name;
    }

    public function getPrice(): Money
    {
        return $this->price;
    }

    public function withDiscount(int $percent): Product
    {
        if ($percent < 0 || $percent > 100) {
            throw new \InvalidArgumentException('Discount out of range');
        }
        $copy = clone $this;
        $copy->price = $this->price->multiply((100 - $percent) / 100);
        return $copy;
    }

    public static function instanceCount(): int
    {
        return self::$instances;
    }
}
